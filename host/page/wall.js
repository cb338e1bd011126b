// The video wall: the decoders that have registered, and the camera on each of their channels.
"use strict";

const Wall = (() => {
    const REGISTERED = 1;
    const STREAM_BROKEN = 2;

    /** Decoder ID -> {row, name, channels}; a channel is {row, decoder, number, name, camera, ...}. */
    const decoders = new Map();

    const allChannels = () => [...decoders.values()].flatMap(decoder => decoder.channels);

    function draw({row, camera, isBroken}) {
        fill(row, {camera: camera ? Devices.nameOf(camera) : Language.text("wall.idle")});
        row.classList.toggle("busy", Boolean(camera));
        row.classList.toggle("broken", Boolean(isBroken));
        row.querySelector(".send").disabled = !Devices.chosen();
        row.querySelector(".stop").disabled = !camera;
    }

    function stop(channel) {
        if (channel.camera) web.RDStopVideo(channel.decoder, channel.number);
        draw(Object.assign(channel, {camera: null, isBroken: false}));
    }

    function send(channel, camera) {
        stop(channel);
        const name = Devices.nameOf(camera);
        if (!Report.check(web.RDPlayVideo(camera, channel.decoder, channel.number), "wall.failed", name)) return;
        draw(Object.assign(channel, {camera}));
        Report.say("wall.sent", name, channel.name);
    }

    /** A camera was dropped on this element of the page, if any. */
    function drop(camera, element) {
        const channel = allChannels().find(each => each.row.contains(element));
        if (channel) send(channel, camera);
    }

    function newChannel(decoder, xml) {
        const number = Number(textOf(xml, "channelno")), name = textOf(xml, "channename") || String(number);
        const channel = {row: newRow("#channel-row", {name}), decoder, number, name};
        channel.row.querySelector(".send").onclick = () => send(channel, Devices.chosen());
        channel.row.querySelector(".stop").onclick = () => stop(channel);
        draw(channel);
        return channel;
    }

    function add(id, xml) {
        const name = textOf(xml, "decodername") || id;
        const row = newRow("#decoder-row", {name, address: textOf(xml, "decoderip")});
        const channels = [...xml.querySelectorAll("channelinfo")].map(each => newChannel(id, each));
        row.querySelector("ul").append(...channels.map(channel => channel.row));
        $("#decoders").append(row);
        decoders.set(id, {row, name, channels});
    }

    function onDecoder(id, status, text) {
        const known = decoders.get(id), xml = parseXml(text);
        if (decoders.delete(id)) {
            known.channels.forEach(stop);
            known.row.remove();
        }
        if (status == REGISTERED && xml) add(id, xml);
        else if (known) Report.warn("wall.gone", known.name);
    }

    function onStreamState(decoder, number, camera, state) {
        const channel = decoders.get(decoder)?.channels.find(each => each.number == number && each.camera == camera);
        if (!channel) return;
        draw(Object.assign(channel, {isBroken: state == STREAM_BROKEN}));
        if (channel.isBroken) Report.warn("play.broken", Devices.nameOf(camera));
    }

    attach(web, {DecoderStatusMessage: onDecoder, RDStreamStateChangeMessage: onStreamState});
    listen("camera language", () => allChannels().forEach(draw));
    listen("interrupt", () => allChannels().forEach(channel => channel.interrupted = channel.camera));
    listen("resume", () => allChannels().forEach(channel => channel.interrupted && send(channel, channel.interrupted)));
    listen("logout", () => allChannels().forEach(stop));

    return {drop};
})();
