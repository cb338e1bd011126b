// The buttons under the grid: sound, talk-back, snapshots and local recording of the selected pane.
"use strict";

const PaneBar = (() => {
    const RECORD_FILE_TYPE = 1;
    const LIMIT_REPORT = 1;

    /** Makes a function that switches one of a view's flags, by the control's calls for on and off. */
    const switchOf = (flag, failure, turnOn, turnOff) => (view, on) => {
        if (!view || Boolean(view[flag]) == on) return false;
        if (on && !Report.check(turnOn(view.hwnd, view), failure, view.name)) return false;
        if (!on) turnOff(view.hwnd);
        view[flag] = on;
        Views.changed(view);
        return true;
    };

    /** The decoders' code for a failure, whose words for sound are that no output could be opened. */
    const NO_SOUND_OUTPUT = 0xA005;
    // Not every decoder says when it has nowhere to play.
    const setHeard = switchOf("isHeard", "sound.failed", hwnd => wendrel.hasSoundOutput() ? web.PlayAudio(hwnd) : NO_SOUND_OUTPUT,
                              hwnd => web.StopAudio(hwnd));
    const setTalking = switchOf("isTalking", "talk.failed", hwnd => web.StartTalk(hwnd, 0), hwnd => web.StopTalk(hwnd));
    /** The middleware makes a folder of the camera's own in the one given, which the view keeps. */
    const setRecording = switchOf("isRecording", "record.failed",
                                  (hwnd, view) => web.StartLocalRecord(hwnd, view.recordFolder = Settings.folder(), RECORD_FILE_TYPE),
                                  hwnd => web.StopLocalRecord(hwnd));

    /** Toggles the selected pane's flag, which no other pane keeps. */
    function toggleAlone(flag, set) {
        const view = Views.selected(), on = !view[flag];
        Views.all().forEach(each => set(each, false));
        set(view, on);
    }

    function applyVolume() {
        const view = Views.all().find(each => each.isHeard);
        if (view) Report.note(web.SetVolume(view.hwnd, $("#volume").valueAsNumber), "sound.failed", view.name);
    }

    function toggleRecording() {
        const view = Views.selected();
        if (!setRecording(view, !view.isRecording)) return;
        Report.say(view.isRecording ? "record.started" : "record.stopped", view.name, view.recordFolder);
    }

    function takeSnapshot() {
        const view = Views.selected(), now = new Date();
        const name = view.name.replace(/[^\p{L}\p{N}]+/gu, "_").slice(0, 30);
        const file = `${Settings.folder()}/${name}_${toStamp(now)}${String(now.getMilliseconds()).padStart(3, "0")}.bmp`;
        if (Report.check(web.CaptureImage(view.hwnd, file), "snapshot.failed", view.name)) Report.say("snapshot.saved", file);
    }

    function onReport(type, text) {
        const view = type == LIMIT_REPORT && Views.byHandle(Number(textOf(parseXml(text), "hWnd")));
        if (setRecording(view, false)) Report.error("record.limit", view.name);
    }

    function draw() {
        // No microphone stays open to a camera that the operator cannot see.
        for (const view of Views.all()) if (!Views.isInGrid(view.wid)) setTalking(view, false);

        const view = Views.selected();
        $("#pane-bar").disabled = !view;
        $("#talk").disabled = $("#edit-motion").disabled = view?.kind != "live";
        $("#record").disabled = view?.kind == "file";
        setPressed($("#sound"), view?.isHeard);
        setPressed($("#talk"), view?.isTalking);
        setPressed($("#record"), view?.isRecording);
    }

    $("#stop").onclick = () => Views.stop(Views.selected());
    $("#sound").onclick = () => {
        toggleAlone("isHeard", setHeard);
        applyVolume();
    };
    $("#volume").oninput = applyVolume;
    $("#talk").onclick = () => toggleAlone("isTalking", setTalking);
    $("#snapshot").onclick = takeSnapshot;
    $("#record").onclick = toggleRecording;
    attach(web, {UnifyReportMessage: onReport});

    listen("views", draw);
    // The report names no pane, and a lamp must not claim a recording that has ended. They all write to one folder.
    listen("write-failure", () => Views.all().forEach(view => setRecording(view, false)));

    return {setRecording};
})();
