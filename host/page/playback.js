// Plays the platform's recordings and local files in a pane, with the position bar under the grid.
"use strict";

const Playback = (() => {
    const NORMAL_SPEED = 1;
    const SPEEDS = [[-4, "1/4"], [-2, "1/2"], [NORMAL_SPEED, "1×"], [2, "2×"], [4, "4×"]];

    const bar = $("#position");
    let isDragging = false;

    const isRecording = view => Boolean(view) && view.kind != "live";
    const selected = () => isRecording(Views.selected()) ? Views.selected() : null;
    const succeeds = code => Report.check(code, "playback.failed");

    /** `open(view, hwnd)` starts the recording from its beginning, and tells whether it did. A promise of the view. */
    async function play(wid, {kind, name, camera, start, end, open}) {
        const view = {kind, name, camera, start, end, open, position: 0, speed: NORMAL_SPEED, state: "playing"};
        return (await Views.show(wid, view, hwnd => open(view, hwnd))) ? view : null;
    }

    /** A span that a search has found. */
    function playPlatform({camera, location, start, end}) {
        const open = (view, hwnd) => succeeds(web.PlayNetRecord(hwnd, location, camera, toStamp(start), toStamp(end)));
        play(Views.target(), {kind: "platform", name: Devices.nameOf(camera), camera, start, end, open});
    }

    function playFile(path) {
        function open(view, hwnd) {
            const {code, xml} = parseAnswer(web.PrePlayLocalRecord(hwnd, path));
            if (!succeeds(code)) return false;
            view.start = fromStamp(textOf(xml, "starttime"));
            view.end = fromStamp(textOf(xml, "section:last-of-type stoptime"));
            view.canReverse = textOf(xml, "supportBackPlay") == "1";
            // A file that does not play leaves the pane to what it showed.
            return succeeds(web.PlayLocalRecord(hwnd));
        }
        return play(Views.target(), {kind: "file", name: path.split("/").pop(), open});
    }

    const lengthOf = view => Math.max((view.end - view.start) / 1000, 0) || 0;

    /** Gives the selected playback a command. One that has ended takes none, so it is opened again first. */
    async function command(call, outcome) {
        let view = selected();
        if (view?.state == "ended") view = await play(view.wid, view);
        if (view && succeeds(call(view.hwnd))) Object.assign(view, outcome);
        draw();
    }

    function togglePause() {
        if (selected().state == "playing") return command(hwnd => web.PausePlayRecord(hwnd), {state: "paused"});
        command(hwnd => web.ContinuePlayRecord(hwnd), {state: "playing"});
    }

    async function reverse() {
        if (selected().state == "ended") await seek(lengthOf(selected()));
        command(hwnd => web.BackPlayLocalRecord(hwnd), {state: "reversing"});
    }

    function seek(second) {
        const position = Math.max(Math.min(second, lengthOf(selected()) - 1), 0);
        return command(hwnd => web.SetPlayRecordPos(hwnd, position), {position});
    }

    function onProgress(hwnd, position) {
        const view = Views.byHandle(hwnd);
        if (!isRecording(view)) return;
        if (isFinished(position)) {
            view.position = view.state == "reversing" ? 0 : lengthOf(view);
            view.state = "ended";
            Report.say("playback.ended", view.name);
        } else {
            view.position = position;
        }
        draw();
    }

    function drawClock() {
        const view = selected();
        $("#clock").textContent = view ? timeText(new Date(view.start.getTime() + bar.valueAsNumber * 1000)) : "--:--:--";
    }

    function draw() {
        const view = selected();
        // Shown for as long as any pane needs it, so that selecting a pane does not move the grid.
        $("#transport").hidden = !Views.all().some(isRecording);
        $("#transport").disabled = !view;
        $("#reverse").disabled = !view?.canReverse;
        setPressed($("#reverse"), view?.state == "reversing");
        const action = view?.state == "playing" ? "pause" : "play";
        Icons.set($("#pause"), action);
        $("#pause").title = Language.text(`playback.${action}`);
        pressOnly($("#speeds"), view?.speed);
        if (!isDragging) Object.assign(bar, {max: view ? lengthOf(view) : 0, value: view?.position ?? 0});
        drawClock();
    }

    addChoices($("#speeds"), SPEEDS, speed => command(hwnd => web.SetPlayRecordSpeed(hwnd, speed), {speed}));
    $("#pause").onclick = togglePause;
    $("#reverse").onclick = reverse;
    $("#step").onclick = () => command(hwnd => web.StepRecord(hwnd, 0), {state: "paused"});
    bar.oninput = () => {
        isDragging = true;
        drawClock();
    };
    bar.onchange = () => {
        isDragging = false;
        seek(bar.valueAsNumber);
    };
    // A drag that ends where it began changes nothing.
    bar.onpointerup = () => setTimeout(() => isDragging = false);
    $("#open-file").onclick = async () => {
        for (const path of (await panes.GetFiles()).split("|").filter(Boolean)) await playFile(path);
    };
    attach(web, {RecordProgressMessage: onProgress});
    listen("views", draw);

    return {playPlatform};
})();
