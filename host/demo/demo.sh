#!/usr/bin/env bash
# Runs the client against the simulator, from a copy of the staged tree in build/demo, where the demo's settings and
# recordings stay. Without a display it writes a screenshot, build/demo.png, and ends.
set -euo pipefail
here=$(dirname "$0")
build=${1:?usage: demo.sh BUILD_FOLDER}
root=$(realpath "$build")/demo

children=()
end_children() {
    # The client first: it finishes its recordings and takes leave of the simulator.
    for ((i = ${#children[@]} - 1; i >= 0; --i)); do
        kill "${children[i]}" 2>/dev/null && wait "${children[i]}" || true
    done
}
trap end_children EXIT
trap 'exit 130' INT TERM HUP

# start COMMAND...: runs it in the background.
start() {
    exec {output}< <(exec "$@")
    children+=($!)
}

# Reads the next line that the command started last has printed into $line.
read_line() {
    read -r -t 120 -u "$output" line || { echo "demo: $1 did not start" >&2; exit 1; }
}

mkdir -p "$root"
exec {lock}>"$root/lock"
flock --nonblock "$lock" || { echo "demo: it is running already" >&2; exit 1; }
cp -a --remove-destination "$build/stage/." "$root"
sed -i 's/^FunctionType=.*/FunctionType=0x01/' "$root/middle/conf/RAVO.ini"  # Switches the video wall on.
cp "$here/demo.js" "$root/page"
sed -i 's|</body>|<script src="demo.js"></script>\n&|' "$root/page/index.html"

headless=false
if [[ -z ${DISPLAY:-} ]]; then
    headless=true
    start Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp
    read_line Xvfb
    export DISPLAY=:$line SDL_AUDIODRIVER=dummy
fi

start "$root/bin/wendrel-sim" --port 0 --cameras 36
read_line "the simulator"
echo "The simulated platform is at $line: domain demo, user operator, password secret."

# File dialogs open in the working folder, and the recordings are below this one.
start env -C "$root/UserInfo" "$root/bin/wendrel" --page "file://$root/page/index.html#$line"
if $headless; then
    read_line "the client"
    [[ $line == playing ]] || { echo "demo: $line" >&2; exit 1; }
    import -window root "$build/demo.png"
    echo "Wrote $build/demo.png."
else
    wait "${children[-1]}"
fi
