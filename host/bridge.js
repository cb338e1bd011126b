// The page's half of the script contract (docs/scripting.md); script_bridge.cpp is the other half.
// It runs in the main frame before any script of the page, and is called with the bridge's secret.
(secret => {
    "use strict";

    // Taken now, before the page can replace them.
    const prompt = window.prompt.bind(window);
    const {parse, stringify} = JSON;

    const PIECE = 8000;  // The engine cuts a prompt's text at 10,240 characters.
    const FOLLOW_INTERVAL = 200;
    const SELECTOR = 'object[classid^="progid:" i]';
    const documentId = crypto.getRandomValues(new Uint32Array(2)).join();
    const controls = new Map();  // element -> control

    // A prompt is the only synchronous way out of a page. The engine allows none while the page is being left:
    // there is then no reply.
    function request(verb, fields = {}) {
        let text = stringify({verb, documentId, ...fields});
        for (; text.length > PIECE; text = text.slice(PIECE)) prompt(`${secret}+${text.slice(0, PIECE)}.`);
        const reply = parse(prompt(`${secret}=${text}.`) || "null");
        if (reply?.error) throw new Error(reply.error);
        return reply;
    }

    // Events

    let eventTime = null;  // of the event whose handlers run

    function deliver({id, event, promise, values, failure, time}) {
        const control = [...controls.values()].find(each => each.id == id);
        if (!control) return;
        if (promise) {
            const settle = control.promises.get(promise);
            control.promises.delete(promise);
            failure ? settle?.reject(new Error(failure)) : settle?.resolve(values?.[0]);
            return;
        }
        const outer = eventTime;
        eventTime = time;
        for (const handler of [...control.handlers.get(event)]) {
            try {
                handler.apply(control.element, values);
            } catch (error) {
                reportError(error);
            }
        }
        eventTime = outer;
    }

    function pump() {
        for (let next; (next = request("next")?.event);) deliver(next);
    }

    // Placement

    // The element's content box, and the part of it that its scrolling ancestors and the window leave visible.
    function placeOf(element) {
        const style = getComputedStyle(element);
        const outer = element.getBoundingClientRect();
        if (element.getClientRects().length == 0) return {};
        const inset = side => parseFloat(style[`border${side}Width`]) + parseFloat(style[`padding${side}`]);
        const box = [outer.left + inset("Left"), outer.top + inset("Top"),
                     outer.right - inset("Right"), outer.bottom - inset("Bottom")];
        if (style.visibility != "visible") return {box};

        const root = document.documentElement;
        const viewport = document.scrollingElement ?? root;
        const clips = [[0, 0, viewport.clientWidth, viewport.clientHeight]];
        let position = style.position;
        for (let parent = element.parentElement; parent && parent != root; parent = parent.parentElement) {
            const {overflow, position: parentPosition, transform} = getComputedStyle(parent);
            const escapes = position == "fixed" || (position == "absolute" && parentPosition == "static");
            if (escapes && transform == "none") continue;
            position = parentPosition;
            if (overflow == "visible" || parent == document.body) continue;
            const {left, top} = parent.getBoundingClientRect();
            const [x, y] = [left + parent.clientLeft, top + parent.clientTop];
            clips.push([x, y, x + parent.clientWidth, y + parent.clientHeight]);
        }
        return {box, clips};
    }

    // Answers whether anything had changed.
    function follow(control) {
        if (!control.hasWindow) return false;
        const place = placeOf(control.element);
        const text = stringify(place);
        if (text == control.place || !request("place", {id: control.id, ...place})) return false;
        control.place = text;
        return true;
    }

    // Frame by frame for as long as something moves; a page at rest draws no frames for us.
    let followingSoon = false;
    function followSoon() {
        if (followingSoon) return;
        followingSoon = true;
        requestAnimationFrame(() => {
            followingSoon = false;
            followAll();
        });
    }

    function followAll() {
        if ([...controls.values()].map(follow).includes(true)) followSoon();
    }

    // Controls

    function checked(value) {
        if (value instanceof String || value instanceof Number || value instanceof Boolean) value = value.valueOf();
        const plain = typeof value == "string" || typeof value == "boolean" || Number.isFinite(value);
        if (plain || value == null) return value;
        throw new TypeError("an argument is not a finite number, a boolean, a string or null");
    }

    function call(control, method, values) {
        noticeChanges();
        if (controls.get(control.element) != control) throw new Error(`${method}: the control is gone`);
        follow(control);
        const reply = request("call", {id: control.id, method, values: values.map(checked)});
        if (!reply) throw new Error(`${method}: the page is being left`);
        const result = reply.promise
            ? new Promise((resolve, reject) => control.promises.set(reply.promise, {resolve, reject}))
            : reply.result;
        reply.events.forEach(deliver);
        if (reply.failure) throw new Error(reply.failure);
        return result;
    }

    // An <object> without a size of its own would leave a gap of 300 x 150.
    const roomless = new Set();
    function takeNoRoom(classid) {
        if (roomless.has(classid)) return;
        roomless.add(classid);
        const sheet = new CSSStyleSheet();
        sheet.replaceSync(`:where(object[classid="${CSS.escape(classid)}"]) { contain: size }`);
        document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    }

    function create(element) {
        const classid = element.getAttribute("classid");
        const control = {element, classid, members: {}, handlers: new Map(), promises: new Map()};
        controls.set(element, control);  // Also if it fails, so that it is reported once.
        const {id, hasWindow, methods, events} = request("create", {progId: classid.slice("progid:".length)});
        Object.assign(control, {id, hasWindow});

        const handlersOf = (event, handler) => {
            if (!control.handlers.has(event)) throw new Error(`${event}: no such event`);
            if (typeof handler != "function") throw new TypeError(`${event}: the handler is not a function`);
            return control.handlers.get(event);
        };
        for (const event of events) control.handlers.set(event, new Set());
        for (const method of methods) control.members[method] = (...values) => call(control, method, values);
        control.members.attachEvent = (event, handler) => Boolean(handlersOf(event, handler).add(handler));
        control.members.detachEvent = (event, handler) => void handlersOf(event, handler).delete(handler);
        if (hasWindow) resizes.observe(element);
        else takeNoRoom(classid);
        follow(control);
    }

    function destroy({element, id}) {
        controls.delete(element);
        resizes.unobserve(element);
        if (id) request("destroy", {id});
    }

    function matchDocument() {
        for (const control of [...controls.values()]) {
            const {element, classid} = control;
            if (!document.contains(element) || element.getAttribute("classid") != classid) destroy(control);
        }
        for (const element of [...objects]) {
            try {
                if (!controls.has(element) && element.matches(SELECTOR)) create(element);
            } catch (error) {
                reportError(error);
            }
        }
        if (controls.size) followSoon();
    }

    // The observer reports only after the running script, which may want its new control at once.
    function noticeChanges() {
        if (mutations.takeRecords().length) matchDocument();
    }

    // The host's own words, such as those of the file dialogs, follow the page's language.
    let language = null;
    function followLanguage() {
        const wanted = document.documentElement?.lang ?? "";
        if (wanted == language) return;
        language = wanted;
        request("language", {language});
    }
    new MutationObserver(followLanguage).observe(document, {subtree: true, attributeFilter: ["lang"]});

    const objects = document.getElementsByTagName("object");
    const resizes = new ResizeObserver(followAll);
    const mutations = new MutationObserver(matchDocument);
    mutations.observe(document, {subtree: true, childList: true, attributes: true});
    addEventListener("resize", followAll);
    addEventListener("scroll", followAll, true);
    setInterval(followAll, FOLLOW_INTERVAL);  // For what raises no event, such as a :hover rule.

    // A name that <object> elements lack is looked up in the element's control.
    Object.setPrototypeOf(HTMLObjectElement.prototype, new Proxy(Object.create(HTMLElement.prototype), {
        get(target, name, element) {
            if (name in target) return Reflect.get(target, name, element);
            noticeChanges();
            return controls.get(element)?.members[name];
        },
    }));

    const focus = HTMLElement.prototype.focus;
    HTMLElement.prototype.focus = function(options) {
        focus.call(this, options);
        noticeChanges();
        if (controls.size) request("focus", {id: controls.get(this)?.id});
    };

    // The engine drops an empty message; host_window.cpp takes the mark off again.
    console.log = console.log.bind(console, "\u200B");

    // The engine asks the host about every other destination.
    window.navigation?.addEventListener("navigate", event => {
        if (!event.destination.url.startsWith("about:")) return;
        event.preventDefault();
        console.error(`refused to go to ${event.destination.url}`);
    });

    Object.defineProperty(window, "wendrelPump", {value: pump});
    window.wendrel = Object.freeze({
        exit: (status = 0) => void request("exit", {status: status | 0}),
        eventTime: () => eventTime == null ? null : new Date(eventTime),
        hasSoundOutput: () => request("sound").output,
        screenOrigin(element) {
            const [x, y] = placeOf(element).box ?? [0, 0];
            return request("origin", {x, y});
        },
    });

    // Tells the host that the page runs, and that the previous document is gone.
    request("hello");
})
