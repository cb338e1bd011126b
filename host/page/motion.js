// Edits a camera's motion-detection area on a snapshot. The editor takes the place of the steering and the tools
// meanwhile, beside the grid, which goes on showing.
"use strict";

(() => {
    const DETECT_BY_AREA = 2;
    const THRESHOLDS = ["alarmStartBlocks", "alarmStopBlocks"];

    const form = $("#motion-form");
    let edited = null;

    const countCells = () => $("#motion-cells").textContent = Language.text("motion.cells", editor.GetNumOfOne());

    function showEditor(view) {
        edited = view;
        $("#desk").classList.toggle("editing", Boolean(view));
        $("#side").hidden = Boolean(view);
        $("#motion").hidden = !view;
    }

    function open() {
        const view = Views.selected();
        const {code, xml} = parseAnswer(web.GetCameraMotionDetectParamters(view.camera));
        if (!Report.check(code, "motion.notRead", view.name)) return;

        // Without a picture the editor shows a blank one, on which the area can still be drawn.
        const file = Settings.scratchFile("motion.bmp");
        const hasPicture = Report.note(web.CaptureImage(view.hwnd, file), "snapshot.failed", view.name);
        const result = editor.SetPic(hasPicture ? file : "", textOf(xml, "motionDetectMatrix"));
        panes.DDeletefile(file);
        if (result != 0) return Report.error("motion.notRead", view.name);

        for (const name of THRESHOLDS) form[name].value = textOf(xml, name);
        $("#motion-camera").textContent = view.name;
        countCells();
        showEditor(view);
    }

    function save() {
        const thresholds = THRESHOLDS.map(name => form[name].valueAsNumber);
        const result = web.SetCameraMotionDetectParamters(edited.camera, DETECT_BY_AREA, ...thresholds, editor.GetArea());
        if (!Report.check(result, "motion.notSaved", edited.name)) return;
        Report.say("motion.saved", edited.name);
        showEditor(null);
    }

    attach(editor, {Click: countCells});
    $("#edit-motion").onclick = open;
    $("#cancel-motion").onclick = () => showEditor(null);
    onSubmit(form, save);

    listen("logout", () => showEditor(null));
    listen("language", () => {
        editor.InternationToolName(...Language.textsOf("tool", ["pencil", "eraser", "rectangle", "fill", "clear", "invert"]));
        countCells();
    });
})();
