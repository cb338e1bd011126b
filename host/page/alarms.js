// The platform's alarms: a sound, an entry in the list, and a blinking word in the panes concerned, until acknowledged.
"use strict";

(() => {
    /** The newest are kept: a shift brings some two thousand. */
    const MAX_ENTRIES = 200;

    const list = $("#alarm-list");
    /** Row -> the alarm's source, and the cameras that the platform links to it. */
    const devicesOf = new WeakMap();
    /** Only a session's own alarms are shown; one may still arrive while the session ends. */
    let isLoggedIn = false;
    /** Rows that came while the pointer was on the list, which must not move under it. */
    let waiting = [];

    const unseenRows = () => [...list.querySelectorAll(".unseen"), ...waiting];

    function draw() {
        const unseen = unseenRows();
        Object.assign($("#alarm-count"), {textContent: unseen.length, hidden: unseen.length == 0});
        $("#clear-alarms").disabled = list.children.length + waiting.length == 0;
        const alarmed = new Set(unseen.flatMap(row => devicesOf.get(row)));
        for (const view of Views.all().filter(each => each.kind == "live")) {
            if (Boolean(view.hasAlarm) == alarmed.has(view.camera)) continue;
            view.hasAlarm = !view.hasAlarm;
            Views.changed(view);
        }
    }

    function showWaiting() {
        list.prepend(...waiting.reverse());
        waiting = [];
        while (list.children.length > MAX_ENTRIES) list.lastElementChild.remove();
        draw();
    }

    function acknowledgePane(wid, hwnd) {
        const view = Views.byHandle(hwnd);
        if (!view?.hasAlarm) return;
        for (const row of unseenRows()) row.classList.toggle("unseen", !devicesOf.get(row).includes(view.camera));
        draw();
    }

    /** Brings the alarm's camera into view. */
    function attend(row) {
        row.classList.remove("unseen");
        draw();
        const camera = devicesOf.get(row).find(Devices.isCamera);
        if (!camera) return;
        const view = Views.all().find(each => each.kind == "live" && each.camera == camera && Views.isInGrid(each.wid));
        view ? Views.select(view.wid) : Views.playLive(camera);
    }

    /** The status line keeps the answer to what the operator did last: the list, its count and the panes tell. */
    function onAlarm(controlCode, linked, alarmCode, source, description) {
        if (!isLoggedIn) return;
        const name = Devices.nameOf(source), text = description || Language.text("alarms.code", alarmCode);
        // The time it came, which may be earlier than now.
        const row = newRow("#alarm-row", {name, text, time: timeText(wendrel.eventTime() ?? new Date())});
        row.title = text;
        row.onclick = () => attend(row);
        devicesOf.set(row, [source, ...linked.split("|")]);
        waiting.push(row);
        list.matches(":hover") ? draw() : showWaiting();
        config.PlayAlarmMUsic(0);
    }

    function clear() {
        list.replaceChildren();
        waiting = [];
        draw();
    }

    attach(web, {OnAlarmActionMessage: onAlarm});
    attach(panes, {LeftDownTwo: acknowledgePane});
    $("#clear-alarms").onclick = clear;
    list.onpointerleave = showWaiting;
    listen("login", () => {
        isLoggedIn = true;
        clear();
    });
    listen("logout", () => isLoggedIn = false);
    listen("views", draw);
})();
