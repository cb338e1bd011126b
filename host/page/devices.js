// The device tree, the operator's groups, and the camera that searches and the wall refer to.
"use strict";

const Devices = (() => {
    const PLATFORM = 0, MY_GROUPS = 100, SEARCH_RESULTS = 101;
    const FULL_TREE_VARIANT = 0;
    const WHOLE_TREE = 3;
    const SORT_BY_ID = 1;
    const CAMERA_NODE = "8";
    const ONLINE = 0x21;
    const GROUPS_KEY = "myGroups";
    // The tree does not report changes to the groups, and no control can be called while the window closes.
    const GROUPS_INTERVAL = 1000;

    const TREE_TEXTS = ["devlist", "mygroup", "search", "addgroup", "creategroup", "delete", "rename", "searchret",
                        "unfinddev", "nomalfinddev", "idSort", "namesort", "ascsort", "decsort"];
    const MENU_TEXTS = {0: "show", 1: "showAll", 33: "showOnline", 34: "showOffline", 2: "showIds", 3: "id", 4: "name", 5: "ids"};

    /** Each session has a new control, so that nothing of one user's tree is left for the next. */
    let tree = null;
    let chosen = "";
    let marked = new Set();
    let savedGroups = "", groupsTimer = 0;

    const nameOf = id => tree?.GetDeviceName(PLATFORM, id) || id;
    const isOnline = id => tree?.GetDeviceStatus(PLATFORM, id) == ONLINE;
    const isCamera = id => tree?.GetDeviceInfo(PLATFORM, id).split("|")[1] == CAMERA_NODE;

    /** With `showInTree`, the tree's selection moves to it too. */
    function choose(camera, showInTree = false) {
        if (showInTree && camera && tree?.GetDeviceName(PLATFORM, camera)) tree.SetItemSelected(PLATFORM, camera);
        if (camera == chosen) return;
        chosen = camera;
        announce("camera");
    }

    function load(group, queryType) {
        const list = web.GetDeviceListSync(group, queryType);
        if (list.startsWith("error:")) return Report.check(parseAnswer(list).code, "devices.failed");
        return tree.SetTreeData(PLATFORM, list);
    }

    /** The IDs of the groups that still have the name that the tree gives a new one: the time it was made. */
    const unnamedGroups = text =>
        new Set([...text.matchAll(/<deviceid="(\d+)"parentid="\d+"name="\d{17}"nodetype="5"/g)].map(([, id]) => id));

    function saveGroups() {
        const groups = tree.SaveMyGroupInfo();
        if (groups == savedGroups) return;
        const unnamed = unnamedGroups(savedGroups);
        if ([...unnamedGroups(groups)].some(id => !unnamed.has(id))) Report.say("groups.made", () => Language.text("tree.rename"));
        savedGroups = groups;
        // The equipment store, because the user-settings store takes no long values.
        const saved = groups ? config.SaveContent(GROUPS_KEY, groups, true) : config.DelContent(GROUPS_KEY, "all");
        if (!saved) Report.error("settings.notSaved");
    }

    /** The cameras that are on view are bold. */
    function markPlaying() {
        const playing = new Set(Views.all().filter(view => view.kind == "live").map(view => view.camera));
        for (const id of new Set([...marked, ...playing])) {
            if (marked.has(id) != playing.has(id)) tree?.SetDeviceBrightly(PLATFORM, id, playing.has(id));
        }
        marked = playing;
    }

    function markAgain() {
        marked.clear();
        markPlaying();
    }

    function translate() {
        if (!tree) return;
        tree.InternationTree(TREE_TEXTS.map(key => `${key}:${Language.text(`tree.${key}`)}|`).join(""));
        for (const [id, key] of Object.entries(MENU_TEXTS)) {
            tree.InternationShowIDAndShowMode(Number(id), Language.text(`tree.${key}`));
        }
    }

    function onDrop(camera, screenX, screenY) {
        const origin = wendrel.screenOrigin(panes);
        const [x, y] = [screenX - origin.x, screenY - origin.y];
        const wid = panes.offsetParent ? panes.GetWinByPt(x, y) : -1;
        if (wid > 0) return Views.playLive(camera, wid);
        const {left, top} = panes.getBoundingClientRect();
        Wall.drop(camera, document.elementFromPoint(left + x, top + y));
    }

    function onStatus(id, state) {
        if (!tree) return;
        const [name, wasOnline] = [nameOf(id), isOnline(id)];
        tree.ChangeDeviceStatus(PLATFORM, id, state);
        if (isOnline(id) == wasOnline) return;
        wasOnline ? Report.warn("devices.offline", name) : Report.say("devices.online", name);
    }

    function open() {
        $("#tree-frame").append($("#tree-control").content.cloneNode(true));
        tree = $("#tree");
        const forCamera = action => (platform, state, deviceType, nodeType, id) => nodeType == CAMERA_NODE && action(id);
        attach(tree, {
            GetChildDeviceInfo: (platform, nodeType, id) =>
                platform == MY_GROUPS ? tree.ChangeMyGroupAllItemState() : load(id, nodeType),
            OnClickAll: forCamera(choose),
            DClickDevice: forCamera(id => Views.playLive(id)),
            DragDeviceToPlay: (platform, deviceType, id, x, y) => onDrop(id, x, y),
            SortEvent(order) {
                tree.SetSortRule(order);
                markAgain();
            },
            ShowModeType(mode, order) {
                tree.SetShowModeType(mode, order);
                markAgain();
            },
            SureDelDev: () => Report.ask("groups.confirmDelete").then(answer => tree?.IsDelDev(answer)),
            ShowError: number => Report.error(`groups.${number}`),
        });
        tree.Initialize(1, FULL_TREE_VARIANT, true, true, $("#account").textContent);
        translate();
        tree.SetSortRule(SORT_BY_ID);
        tree.SetMyGroupInfo(config.GetContent(GROUPS_KEY));
        savedGroups = tree.SaveMyGroupInfo();
        groupsTimer = setInterval(saveGroups, GROUPS_INTERVAL);
        refresh();
    }

    function refresh() {
        // With another tab in front the control refreshes only that.
        if ([MY_GROUPS, SEARCH_RESULTS].includes(tree.RefreshTree())) return Report.warn("devices.otherTab");
        load("", WHOLE_TREE);
        tree.ChangeMyGroupAllItemState();
        markAgain();
    }

    function close() {
        clearInterval(groupsTimer);
        saveGroups();
        tree.remove();
        tree = null;
        choose("");
    }

    attach(web, {DevStateChangeMessage: onStatus});
    $("#refresh").onclick = refresh;
    // The next operator starts afresh.
    listen("logout", () => $("#find").reset());
    onSubmit($("#find"), () => {
        const words = $("#find").words.value.trim();
        if (words && !tree.SearchDevice(words)) Report.warn("devices.otherTab");
        markAgain();
    });

    listen("login", open);
    listen("logout", close);
    listen("views", markPlaying);
    listen("language", translate);
    listen("camera language", () => $("#chosen-camera").textContent = chosen ? nameOf(chosen) : Language.text("devices.choose"));

    return {nameOf, isCamera, choose, chosen: () => chosen};
})();
