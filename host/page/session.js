// Logging in and out, and losing the server.
"use strict";

const Session = (() => {
    const LINK_LOST = 0x600E;
    const FILE_ERRORS = {first: 0xA00E, last: 0xA018};
    const FIELDS = ["ip", "port", "domain", "userName", "password"];

    const form = $("#login");
    /** Names the user and the server; empty while logged out. */
    let account = "";
    let lastAccount = "", isInterrupted = false;

    function setAccount(text) {
        $("#account").textContent = account = text;
        $("#door").hidden = Boolean(account);
        $("#desk").hidden = $("#logout").hidden = !account;
        $("#lost").hidden = !isInterrupted;
        if (!account) (FIELDS.map(name => form[name]).find(field => !field.value) ?? $("#enter")).focus();
    }

    function offerLastLogin() {
        for (const name of FIELDS) form[name].value = Settings.last[name] || form[name].defaultValue;
        form.isSavePwd.checked = Settings.last.isSavePwd == "1";
        setAccount("");
    }

    function login() {
        const user = Object.fromEntries(FIELDS.map(name => [name, form[name].value]));
        const result = Report.whileWaiting("login.waiting",
                                           () => web.Login(user.ip, Number(user.port), user.domain, user.userName, user.password));
        if (result != 0) web.Logout();  // A login can fail after its session has been opened.
        if (!Report.check(result, "login.failed")) return;

        Settings.open(user);
        setAccount(`${user.userName}@${user.domain} · ${user.ip}:${user.port}`);
        Report.say("login.done");
        const keep = form.isSavePwd.checked;
        Settings.remember({...user, password: keep ? user.password : "", isSavePwd: keep ? "1" : "0", loginType: "1"});
        if (account != lastAccount) announce("new-account");
        announce("login");
        if (account == lastAccount && isInterrupted) announce("resume");
        [lastAccount, isInterrupted] = [account, false];
    }

    function end() {
        announce("logout");
        web.Logout();
    }

    /** A promise of whether the session may end; the operator is asked if it records or downloads. */
    const mayLeave = async () =>
        !(Views.all().some(view => view.isRecording) || Downloads.isBusy()) || await Report.ask("session.confirmLeave");

    async function logout() {
        if (!(await mayLeave()) || !account) return;
        end();
        offerLastLogin();
        Report.say("session.ended");
    }

    async function quit() {
        if (!(await mayLeave())) return;
        if (account) end();
        web.Free();
        wendrel.exit(0);
    }

    function onError(code) {
        if (code >= FILE_ERRORS.first && code <= FILE_ERRORS.last) {
            announce("write-failure");
            return Report.check(code, "record.writeFailed");
        }
        if (code == LINK_LOST && account) {
            // The form keeps the password, so that one press brings the cameras back.
            isInterrupted = true;
            announce("interrupt");
            end();
            setAccount("");
            config.PlayAlarmMUsic(0);
            return Report.note(code, "session.interrupted");
        }
        Report.check(code, "session.error");
    }

    function start() {
        offerLastLogin();
        $("#enter").disabled = !Report.check(web.Initial(), "session.notStarted");
    }

    attach(web, {ErrorMessage: onError});
    onSubmit(form, login);
    $("#logout").onclick = logout;
    $("#quit").onclick = quit;

    return {start};
})();
