// Logging in and out, versions, and the settings.

#include "controls/web/page_arguments.h"
#include "controls/web/page_texts.h"
#include "controls/web/pelmo_ctrl.h"
#include "platform/text/text.h"

namespace {

// Logs in and out, reports versions and passes settings between page and middleware. The three
// logins share LoginTo and differ only in the form of their answer. LoginTo also remembers the
// user and domain, from which ChangePwd fills its request, so a password change relies on an
// earlier login through this control. Logout ends by clearing the control's maps.
constexpr size_t VERSION_BUFFER_SIZE = 50;
// The field's last byte is left for the terminating NUL, and the rest counts GBK bytes, not
// characters.
constexpr size_t MAX_LOGIN_PASSWORD = sizeof(IPI_LOGIN::szPassword) - 1;
/// One more than a login sends: what the password change's fields hold.
constexpr size_t REMEMBERED_NAME_SIZE = sizeof(IPI_CHANGEUSERPASSWD::szUserName) - 1;
// One length cuts both the name and the domain, so the build stops if the two fields ever differ
// in size.
static_assert(sizeof(IPI_CHANGEUSERPASSWD::szDomain) - 1 == REMEMBERED_NAME_SIZE);

}  // namespace

std::string CPelmoCtrl::GetVersion() {
    char version[VERSION_BUFFER_SIZE] = "";
    const int32_t result = m_Ravo.GetCurVersion(version, sizeof version);
    return result ? ErrorText(result) : version;
}

std::string CPelmoCtrl::CheckNewVersion(Text sIP, int32_t lPort) {
    IPI_CHECKNEWVERSION request{.usServerPort = static_cast<uint16_t>(lPort)};
    PutText(request.szServerIP, sIP);
    const int32_t result = m_Ravo.CheckNewVersion(&request);
    return result ? ErrorText(result) : VersionCheckText(request);
}

// pServers is passed by LoginReturnAccessInfo alone; the other logins ask for no server list.
int32_t CPelmoCtrl::LoginTo(Text ip, int32_t port, Text domain, Text name, Text password,
                            std::vector<ACCESS_NODE_INFO>* pServers) {
    IPI_LOGIN request{.usServerPort = static_cast<uint16_t>(port)};
    PutText(request.szServerIP, ip);
    PutText(request.szDomain, domain);
    PutText(request.szUserName, name);
    PutText(request.szPassword, password);
    if (pServers) {
        // The middleware writes into the vector directly, so it gets its full size first and must
        // not be resized until the call is over.
        pServers->resize(MAX_ACCESS_NODES);
        request.pAccessInfoBuf = pServers->data();
        // In bytes, not in entries.
        request.ulAccessInfoBufLen = std::span(*pServers).size_bytes();
    }
    const int32_t result = m_Ravo.Login(&request);
    // Cut down to the number reported. The count starts at zero in the request, so a login that
    // reports no servers leaves an empty list.
    if (pServers) pServers->resize(request.ulAccessInfoCount);

    // Kept whatever the result, so ChangePwd works with the name last tried. The cut comes after
    // the conversion, because the limit counts GBK bytes.
    m_strUserName = GbkPrefix(Utf8ToGbk(name), REMEMBERED_NAME_SIZE);
    m_strDomain = GbkPrefix(Utf8ToGbk(domain), REMEMBERED_NAME_SIZE);
    return result;
}

int32_t CPelmoCtrl::Login(Text sIP, int32_t lPort, Text sDomain, Text sName, Text sPassword) {
    return LoginTo(sIP, lPort, sDomain, sName, sPassword);
}

std::string CPelmoCtrl::LoginForRight(Text sIP, int32_t lPort, Text sDomain, Text sName, Text sPassword) {
    return LoginRightText(LoginTo(sIP, lPort, sDomain, sName, sPassword));
}

std::string CPelmoCtrl::LoginReturnAccessInfo(Text sIP, int32_t lPort, Text sDomain, Text sName, Text sPassword) {
    std::vector<ACCESS_NODE_INFO> servers;
    const int32_t result = LoginTo(sIP, lPort, sDomain, sName, sPassword, &servers);
    return LoginAccessText(result, servers);
}

int32_t CPelmoCtrl::Logout() {
    const int32_t result = m_Ravo.Logout();
    // The maps are emptied even if the middleware reports an error, so no pane or channel stays
    // tied to a business of the old session.
    ClearMaps();
    return result;
}

int32_t CPelmoCtrl::ChangePwd(Text sOldPwd, Text sNewPwd) {
    // Nobody could log in with a longer one.
    if (Utf8ToGbk(sNewPwd).size() > MAX_LOGIN_PASSWORD) return Invalid(__func__);
    IPI_CHANGEUSERPASSWD request{};
    // SetField suffices here, as both values were already converted and cut to these fields'
    // length by LoginTo.
    SetField(request.szUserName, m_strUserName);
    SetField(request.szDomain, m_strDomain);
    PutText(request.szOldPassword, sOldPwd);
    PutText(request.szNewPassword, sNewPwd);
    return m_Ravo.ChangUserPWD(&request);
}

std::string CPelmoCtrl::GetSMSInfo() {
    IPI_GETSMSINFO request{};
    return SMSInfoText(m_Ravo.GetSMSInfo(&request), request);
}

std::string CPelmoCtrl::GetConfigurations() {
    IPI_GETCONFIGURATIONS request{};
    return ConfigurationsText(m_Ravo.GetConfigurations(&request), request);
}

int32_t CPelmoCtrl::SetConfigurations(Nullable sConfigList) {
    IPI_SETCONFIGURATIONS request{};
    // A missing list and one that cannot be read are refused alike, before anything is sent.
    if (!sConfigList || !ReadConfigurations(*sConfigList, request)) return Invalid(__func__);
    return m_Ravo.SetConfigurations(&request);
}
