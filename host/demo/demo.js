// Added to the default page by demo.sh. Logs in to the simulator that the address's fragment names, plays four cameras
// (of all three encoder types), and prints "playing" once each has a picture, or else what went wrong.
"use strict";

(async () => {
    const PATIENCE = 60 * 1000;
    const pause = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

    const [ip, port] = location.hash.slice(1).split(":");
    const login = {ip, port, domain: "demo", userName: "operator", password: "secret"};
    for (const [name, value] of Object.entries(login)) $("#login")[name].value = value;
    $("#enter").click();

    const views = await Promise.all([1, 2, 3, 4].map(number => Views.playLive(`1000000000010000000${number}`, number)));
    if (views.includes(null)) return console.log($("#status-text").textContent);
    Views.select(1);
    $("#tree").SetItemSelected(0, views[0].camera);
    $("#search").click();

    const probe = Settings.scratchFile("demo.bmp");
    const hasPicture = view => web.CaptureImage(view.hwnd, probe) == 0 && panes.DDeletefile(probe);
    for (const deadline = Date.now() + PATIENCE; !views.every(hasPicture); await pause(200)) {
        if (Date.now() > deadline) return console.log("a camera has sent no picture");
    }
    await pause(1000);  // For the page to be painted.
    console.log("playing");
})();
