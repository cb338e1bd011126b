// Tells the operator how things went: on the status line, and in a box when it must not be missed.
"use strict";

const Report = (() => {
    const ERROR_ICON = 201, QUESTION_ICON = 202;
    /** Gives the status line's text in the current language. */
    let describe = () => "";

    const showText = () => $("#status-text").textContent = $("#status-text").title = describe();

    function setStatus(isFailure, description) {
        describe = description;
        $("#status-line").classList.toggle("failure", isFailure);
        $("#status-time").textContent = timeText(new Date());
        showText();
    }

    /**
     * Boxes open in turn, each once the one before it has been shown or, for a question, answered: alarms and other
     * events go on meanwhile. Gives what `open` gives.
     */
    let lastBox = Promise.resolve();
    function inTurn(open) {
        const opened = lastBox.then(open);
        lastBox = opened.catch(reportError);
        return opened;
    }

    /** Only the newest error has a box, and it is modeless: nobody need be there to press OK. */
    function showBox(text) {
        inTurn(() => {
            boxes.DestroyModeDlg();
            return boxes.Yarrin(text, Language.text("box.error"), ERROR_ICON, false, 1, "");
        });
    }

    /** A code may have words of its own for one failure, such as "sound.failed.0xA005". */
    function words(code, failure) {
        const number = "0x" + (code >>> 0).toString(16).toUpperCase();
        const key = [`${failure}.${number}`, `result.${number}`].find(Language.has);
        return key ? Language.text(key) : Language.text("result.other", number);
    }

    const say = (...text) => setStatus(false, () => Language.text(...text));
    const warn = (...text) => setStatus(true, () => Language.text(...text));

    function error(...text) {
        warn(...text);
        showBox(describe());
    }

    /** Whether a result code is 0. If not, the status line says what failed, and why. */
    function note(code, ...failure) {
        if (code != 0) setStatus(true, () => `${Language.text(...failure)} ${words(code, failure[0])}`);
        return code == 0;
    }

    /** The same with a box. */
    function check(code, ...failure) {
        if (!note(code, ...failure)) showBox(`${Language.text(...failure)}\n${words(code, failure[0])}`);
        return code == 0;
    }

    /** A promise of the answer. */
    const ask = key =>
        inTurn(() => boxes.Yarrin(Language.text(key), Language.text("box.question"), QUESTION_ICON, true, 2, ""));

    /** Runs a call that may wait for the platform. */
    function whileWaiting(key, call) {
        boxes.ShowUnModalLoading(Language.text(key), false);
        try {
            return call();
        } finally {
            boxes.CloseUnModalLoading();
        }
    }

    listen("language", () => {
        boxes.InternationButtonName(...Language.textsOf("button", ["ok", "cancel"]), "Wendrel");
        showText();
    });
    listen("login", () => inTurn(() => boxes.DestroyModeDlg()));
    return {say, warn, error, note, check, ask, whileWaiting};
})();
