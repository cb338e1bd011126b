// Downloads of the platform's recordings, each with a progress bar.
"use strict";

const Downloads = (() => {
    const NO_PANE = -1, STREAM_BROKEN = 2;

    /** Those that are running: business -> {row, name, camera, folder}. */
    const running = new Map();

    function setPercent({row}, percent) {
        row.querySelector("progress").value = percent;
        fill(row, {percent: `${percent}%`});
    }

    /** Even a complete download must be stopped: that closes its file. */
    function finish(business, outcome) {
        const download = running.get(business);
        if (!running.delete(business)) return;
        web.StopRecordDownload(business);
        download.row.classList.add(outcome);
    }

    function start({camera, location, start, end}) {
        const folder = Settings.folder(), name = `${Devices.nameOf(camera)}, ${timeText(start)}`;
        const {code, xml} =
            parseAnswer(web.StartRecordDownloadWithHandle(camera, toStamp(start), toStamp(end), location, folder));
        if (!Report.check(code, "download.failed", name)) return;

        const business = Number(textOf(xml, "businessHandle"));
        const row = newRow("#download-row", {name, percent: "0%"});
        row.querySelector("button").onclick = () => {
            if (running.get(business)?.row == row) finish(business, "failed");
            row.remove();
        };
        running.set(business, {row, name, camera, folder});
        $("#downloads").prepend(row);
    }

    function onProgress(business, percent, size) {
        const download = running.get(business);
        if (!download) return;
        setPercent(download, percent);
        if (!isFinished(size)) return;
        finish(business, "done");
        Report.say("download.done", download.name, download.folder);
    }

    /** The report names only the camera, so with several of its downloads the operator has to judge by the bars. */
    function onStreamState(hwnd, camera, state) {
        if (hwnd != NO_PANE || state != STREAM_BROKEN) return;
        const candidates = [...running].filter(([, download]) => download.camera == camera);
        if (candidates.length == 1) finish(candidates[0][0], "failed");
        if (candidates.length) Report.error("download.failed", Devices.nameOf(camera));
    }

    attach(web, {DownloadProgressMessage: onProgress, StreamStateChangeMessage: onStreamState});
    listen("logout write-failure", () => [...running.keys()].forEach(business => finish(business, "failed")));
    listen("new-account", () => $("#downloads").replaceChildren());

    return {start, isBusy: () => running.size > 0};
})();
