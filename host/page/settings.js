// What is kept between runs, by the configuration manager.
"use strict";

const Settings = (() => {
    const LAST_LOGIN = "lastLogin";
    // In the order that the configuration manager reads them.
    const USER_FIELDS = ["userName", "password", "loginType", "isSavePwd", "domain", "ip", "port"];

    const saved = parseXml(`<last>${config.GetLastInfo(LAST_LOGIN) ?? ""}</last>`);
    /** The language, and the last login's fields. All are texts, empty if unknown. */
    const last = Object.fromEntries(["language", ...USER_FIELDS].map(field => [field, textOf(saved, field)]));
    let ownFolder = "";

    /** The language shares the last login's record: nothing else can be read before a user is known. */
    function remember(fields) {
        Object.assign(last, fields);
        const escaped = text => text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;");
        const element = field => `<${field}>${escaped(last[field])}</${field}>`;
        const user = USER_FIELDS.map(element).join("");
        const text = `${element("language")}<userList><user>${user}</user></userList>`;
        if (!config.SaveLastInfo(LAST_LOGIN, text)) Report.warn("settings.notSaved");
    }

    /** Turns to this user's stores. */
    function open({userName, domain}) {
        const name = `${userName}@${domain}`.replace(/[/\\:%]/g, encodeURIComponent);
        config.CheckDir(name);
        ownFolder = config.GetCfgModulePath().replace(/[^/]+\/[^/]+$/, "") + `UserInfo/${name}/CurFile`;
    }

    /** Where snapshots, recordings and downloads go. */
    const folder = () => config.GetString("folder") ?? ownFolder;

    async function chooseFolder() {
        const chosen = await panes.GetPath(Language.text("folder.title"));
        if (chosen && !config.SaveString("folder", chosen)) return Report.error("settings.notSaved");
        Report.say("folder.is", folder());
    }

    $("#folder").onclick = chooseFolder;
    return {last, remember, open, folder, scratchFile: name => `${ownFolder}/${name}`};
})();
