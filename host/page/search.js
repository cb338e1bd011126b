// Searches the chosen camera's recordings and events.
"use strict";

(() => {
    const ON_PLATFORM = 1, ON_DEVICE = 4;
    const ANY_EVENT = 255;
    const HOUR = 3600 * 1000;

    const form = $("#query");
    let source = "platform";
    /** The search whose results are listed, and the last page fetched. */
    let query = null;

    function fetchPage({camera, location, from, to, isForEvents, page}) {
        return parseAnswer(isForEvents ? web.QueryEventRecord(camera, location, from, to, ANY_EVENT, "", page)
                                       : web.QueryTimeRecord(camera, location, from, to, page));
    }

    function resultRow(found) {
        const [start, end] = ["starttime", "endtime"].map(tag => fromStamp(textOf(found, tag)));
        const row = newRow("#result-row", {
            span: `${timeText(start)} – ${timeText(end)}`,
            detail: `${dayText(start)} ${textOf(found, "des")}`,
        });
        const span = {camera: query.camera, location: query.location, start, end};
        row.querySelector(".play").onclick = () => Playback.playPlatform(span);
        row.querySelector(".download").onclick = () => Downloads.start(span);
        return row;
    }

    /** The results stay when another camera is chosen, as by selecting the pane to play them in. */
    function drawCaption() {
        $("#found").hidden = !query;
        if (query) $("#found").textContent = Language.text("search.found", $("#results").children.length, query.name);
    }

    function showNextPage() {
        const {code, xml} = Report.whileWaiting("search.waiting", () => fetchPage({...query, page: query.page + 1}));
        if (!Report.check(code, "search.failed")) return;
        ++query.page;
        $("#results").append(...[...xml.querySelectorAll("section, eventinfo")].map(resultRow));
        $("#more").hidden = query.page >= Number(textOf(xml, "totalpage"));
        drawCaption();
    }

    function clear() {
        query = null;
        $("#results").replaceChildren();
        $("#more").hidden = true;
        drawCaption();
    }

    function search() {
        // The fields say a time as the lists do, 2026-12-29 22:00, which their pattern checks.
        const dates = [form.from, form.to].map(field => new Date(field.value.replace(" ", "T")));
        if (dates.some(date => isNaN(date))) return Report.error("search.badTime");
        const [from, to] = dates.map(toStamp);
        if (from >= to) return Report.error("search.badSpan");
        clear();
        const location = source == "device" ? ON_DEVICE : ON_PLATFORM;
        const camera = Devices.chosen();
        query = {camera, name: Devices.nameOf(camera), location, from, to, isForEvents: source == "events", page: 0};
        showNextPage();
    }

    function offerLastDay() {
        const fieldText = hours => {
            const date = new Date(Date.now() + hours * HOUR);
            return `${dayText(date)} ${twoDigits(date.getHours())}:00`;
        };
        form.from.value = fieldText(-23);
        form.to.value = fieldText(1);
    }

    const chooseSource = value => pressOnly($("#sources"), source = value);
    for (const button of $("#sources").children) button.onclick = () => chooseSource(button.value);
    onSubmit(form, search);
    $("#more").onclick = showNextPage;

    listen("login", offerLastDay);
    listen("logout", () => {
        clear();
        chooseSource("platform");
    });
    listen("language", drawCaption);
    listen("camera", () => $("#search").disabled = !Devices.chosen());
})();
