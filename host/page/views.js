// The grid of panes, and what each one shows.
"use strict";

const Views = (() => {
    const MAX_SIDE = 6;
    const STREAM_BROKEN = 2;
    const MENU_PLAIN = 0, MENU_WITH_STOP = 3;
    const CAPTION = {first: 0, second: 1, recording: 2, sound: 3};
    const RED_LAMP = "1", GREEN_LAMP = "2", AMBER_LAMP = "3";

    /**
     * Pane number -> {wid, hwnd, kind, name, camera, ...}. The kind is "live", "platform" or "file"; a file has no camera.
     * Other scripts add their own flags, and call `changed`.
     */
    const views = new Map();
    let side = 0;
    let interrupted = [];

    const all = () => [...views.values()];
    const selected = () => views.get(panes.GetSelectedWndId());
    const byHandle = hwnd => all().find(view => view.hwnd == hwnd);
    const isInGrid = wid => wid <= side * side;
    const gridPanes = () => Array.from({length: side * side}, (_, index) => index + 1);

    /**
     * The strip's first field is as wide as six Chinese characters, the second takes the rest but for three pictures,
     * and grows with the pane: the name goes there, and the first says what kind of video it is. While a live pane's
     * alarm blinks, the word "alarm" is written over the first field, which is then left empty.
     */
    function stripTexts(view) {
        if (!view) return ["", ""];
        const isAlarmed = view.kind == "live" && view.hasAlarm;
        return [isAlarmed ? "" : Language.text(`kind.${view.kind}`), view.name];
    }

    function drawStrip(wid) {
        const view = views.get(wid);
        const [first, second] = stripTexts(view);
        panes.SetWndCaption(wid, CAPTION.first, first);
        panes.SetWndCaption(wid, CAPTION.second, second);
        panes.SetWndCaption(wid, CAPTION.recording, view?.isRecording ? RED_LAMP : "");
        panes.SetWndCaption(wid, CAPTION.sound, view?.isTalking ? AMBER_LAMP : view?.isHeard ? GREEN_LAMP : "");
        // A frozen picture would pass for a quiet scene.
        panes.SetWndMidStr(wid, view?.isBroken ? Language.text("pane.noSignal") : "");
        panes.StartVideoReal(wid, Boolean(view?.hasPtz));
        panes.Alarm(wid, view?.hasAlarm ? 1 : 0);
    }

    function drawAll() {
        gridPanes().forEach(drawStrip);
        announce("views");
    }

    function changed(view) {
        drawStrip(view.wid);
        announce("views");
    }

    function drawHeader() {
        const view = selected();
        const outOfSight = all().filter(each => !isInGrid(each.wid)).length;
        $("#pane-title").textContent = view?.name ?? Language.text("pane.empty", panes.GetSelectedWndId());
        $("#out-of-sight").textContent = outOfSight ? Language.text("pane.outOfSight", outOfSight) : "";
        $("#stop-all").disabled = views.size == 0;
        panes.SetWndFunc(view ? MENU_WITH_STOP : MENU_PLAIN);
    }

    /** Panes beyond the new grid play on, and so do their recordings. */
    function setGrid(newSide) {
        side = newSide;
        panes.InitLayOut(side, "1|");
        pressOnly($("#grids"), side);
        gridPanes().forEach(drawStrip);
        // Another pane may be selected now.
        onSelected();
    }

    /** A pane that fills the grid would stay in front of the one selected, so the grid comes back first. */
    function select(wid) {
        if (panes.IsMaxScreen() && wid != panes.GetSelectedWndId()) panes.SingleToMulti();
        panes.SelectWnd(wid, false);
        onSelected();
    }

    /** The selected pane's camera is the one chosen, also in the tree. */
    function onSelected() {
        const view = selected();
        if (view?.camera) Devices.choose(view.camera, true);
        announce("views");
    }

    /** Where new video goes: the selected pane if it is free, else another free one, else the selected one after all. */
    function target() {
        const current = panes.GetSelectedWndId();
        return panes.IsMaxScreen() ? current : [current, ...gridPanes()].find(wid => !views.has(wid)) ?? current;
    }

    /** A promise of whether the views may end; the operator is asked if one of them records. */
    const mayEnd = async ending => !ending.some(view => view?.isRecording) || await Report.ask("record.confirmEnd");

    /**
     * Shows a view in place of what the pane showed, and says so. `start(hwnd)` starts it, and tells whether it did.
     * Gives a promise of whether it was shown: a recording that it would end is not ended unasked.
     */
    async function show(wid, view, start) {
        Object.assign(view, {wid, hwnd: panes.GetWndHwnd(wid)});
        const replaced = views.get(wid);
        if (!(await mayEnd([replaced]))) return false;
        // While the operator was asked, the pane may have changed.
        if (views.get(wid) != replaced || !start(view.hwnd)) return false;
        views.set(wid, view);
        drawStrip(wid);
        select(wid);
        // A recording that has played to its end is opened again in its own pane.
        const isAgain = replaced?.kind == view.kind && replaced.name == view.name;
        if (!replaced || isAgain) Report.say("play.started", view.name, wid);
        else Report.say("play.replaced", view.name, wid, replaced.name, Language.text(`kind.${replaced.kind}`));
        return true;
    }

    /** A promise of the view, or of null if it did not start. */
    async function playLive(camera, wid = target()) {
        const view = {kind: "live", camera, name: Devices.nameOf(camera)};
        const started = await show(wid, view, hwnd => {
            if (!Report.check(web.PlayVideo(hwnd, camera), "play.failed", view.name)) return false;
            view.hasPtz = web.HasPTZ(camera) == 1;
            return true;
        });
        return started ? view : null;
    }

    function end(view) {
        view.kind == "live" ? web.StopVideo(view.hwnd) : web.StopPlayRecord(view.hwnd);
        views.delete(view.wid);
        changed(view);
    }

    async function stop(...ending) {
        if (await mayEnd(ending)) ending.filter(Boolean).forEach(view => views.get(view.wid) == view && end(view));
    }

    function onStreamState(hwnd, camera, state) {
        const view = byHandle(hwnd);
        // The report may be for what the pane showed before. A paused or finished recording falls silent too.
        if (view?.camera != camera || view.kind != "live") return;
        view.isBroken = state == STREAM_BROKEN;
        if (view.isBroken) Report.warn("play.broken", view.name);
        changed(view);
    }

    function start() {
        panes.SetDialog(true);
        panes.EnableChoseWin(true);
        panes.EnableRMenu(true);
        for (let wid = 1; wid <= MAX_SIDE * MAX_SIDE; ++wid) panes.ShowBackGroundImg(false, wid);
        const sides = Array.from({length: MAX_SIDE}, (_, index) => index + 1);
        addChoices($("#grids"), sides.map(each => [each, each * each]), setGrid);
        setGrid(2);
    }

    attach(panes, {
        LeftDownTwo: onSelected,
        RightDownTwo: onSelected,
        TabEvent: onSelected,
        StopPlay: wid => stop(views.get(wid)),
        StartStopPreview: (type, wid) => stop(views.get(wid)),
    });
    attach(web, {StreamStateChangeMessage: onStreamState});
    $("#stop-all").onclick = () => stop(...all());
    $("#full-screen").onclick = () => panes.SetWinMax();

    listen("views", drawHeader);
    listen("language", () => {
        panes.InternationRightMenu(...Language.textsOf("menu", [
            "stop", "single", "multiple", "fullScreen", "leaveFullScreen", "startPreview", "stopPreview", "merge"]));
        drawAll();
    });
    listen("interrupt", () => interrupted = all().filter(view => view.kind == "live"));
    listen("resume", () => {
        for (const {camera, wid, isRecording} of interrupted) {
            playLive(camera, wid).then(view => PaneBar.setRecording(view, Boolean(isRecording)));
        }
    });
    listen("logout", () => {
        if (panes.IsFullScreen()) panes.SetWinNormal();
        all().forEach(end);
    });

    return {start, all, selected, byHandle, isInGrid, changed, select, target, show, playLive, stop};
})();
