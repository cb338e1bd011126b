// Steers the selected pane's camera: by the pad, by the keys, or by holding the mouse button on the picture.
"use strict";

(() => {
    // The platform's control codes.
    const STOP = 0x1001;
    const MOVES = {up: 0x1002, down: 0x1003, left: 0x1004, right: 0x1005, zoomIn: 0x1006, zoomOut: 0x1007};
    // The mouse's directions 1 to 8, clockwise. The platform has no diagonal moves.
    const MOUSE = [null, "right", "right", "down", "left", "left", "left", "up", "right"];
    const KEYS = {37: "left", 38: "up", 39: "right", 40: "down", 187: "zoomIn", 189: "zoomOut"};
    const ANSWER_REPORT = 14, DEVICE_CONTROL_REQUEST = 2;

    /** The move under way. It is stopped by camera, since the pane may show something else by then. */
    let moving = null;

    function move(name) {
        const view = Views.selected();
        if (!name || !view?.hasPtz || moving?.name == name) return;
        const result = web.UnifyPTZControl(view.camera, MOVES[name], $("#ptz-speed").valueAsNumber);
        if (Report.note(result, "ptz.failed")) moving = {name, camera: view.camera};
    }

    function stop() {
        if (moving) Report.note(web.UnifyPTZControl(moving.camera, STOP, 0), "ptz.failed");
        moving = null;
    }

    function onReport(type, text) {
        const answer = type == ANSWER_REPORT ? parseXml(text) : null;
        const refusal = Number(textOf(answer, "RespCode"));
        if (refusal && textOf(answer, "ReqType") == DEVICE_CONTROL_REQUEST) Report.warn("ptz.refused", refusal);
    }

    for (const button of $$("#pad button")) {
        button.onpointerdown = event => {
            if (event.button != 0) return;
            button.setPointerCapture(event.pointerId);
            move(button.dataset.move);
        };
        button.onkeydown = event => event.key == " " && move(button.dataset.move);
        button.onpointerup = button.onlostpointercapture = button.onkeyup = button.onblur = stop;
    }
    attach(panes, {
        CloudData: (isHeld, direction) => isHeld ? move(MOUSE[direction]) : stop(),
        KeyMessage: (isDown, key) => isDown ? move(KEYS[key]) : stop(),
    });
    attach(web, {
        UnifyReportMessage: onReport,
        PTZLockStatusMessage: (camera, isLocked) => Report.say(isLocked ? "ptz.locked" : "ptz.unlocked", Devices.nameOf(camera)),
    });

    listen("views", () => {
        const view = Views.selected();
        if (moving && moving.camera != view?.camera) stop();
        $("#pad").disabled = !view?.hasPtz;
    });
})();
