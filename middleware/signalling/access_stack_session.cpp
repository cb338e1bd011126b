#include <netdb.h>
#include <unistd.h>

#include <climits>

#include "middleware/runtime/log.h"
#include "middleware/signalling/access_stack.h"
#include "middleware/signalling/message_mgr.h"
#include "platform/text/text.h"

namespace {

/// One answer to this many heartbeats is enough.
constexpr uint32_t HEART_BEATS_PER_CHECK = 4;

/// The first address of this computer's name, in network order; 0 if it has none.
uint32_t ResolveHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    const addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* pFound = nullptr;
    if (gethostname(name, HOST_NAME_MAX) != 0 || getaddrinfo(name, nullptr, &wanted, &pFound) != 0) return 0;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> found(pFound, freeaddrinfo);
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

/// Many systems resolve their own name to loopback, which would tell the server nothing.
uint32_t AddressToAnnounce(uint32_t ulLinkIP) {
    CNetworkAddr address{ResolveHostName()};
    if (address.HostIp() >> IN_CLASSA_NSHIFT == IN_LOOPBACKNET) address.m_lIpAddr = ulLinkIP;
    LOG_INFO("LocalIP is %s or 0x%08X.", address.IpText().c_str(), address.m_lIpAddr);
    return address.m_lIpAddr;
}

}  // namespace

CKroAccessStack::CKroAccessStack(CKroMessageMgr& messageMgr, const CUnifyCallback& callback, CQivTimer& timer,
                                 const SIGNALLING_INTERVALS& intervals)
    : CKroStackBase(messageMgr, callback),
      m_heartBeat(timer, intervals.ulHeartBeatScales, [this] { SendHeartBeat(); }),
      m_consoleRegister(timer, intervals.ulConsoleRegisterScales, [this] { RenewConsoleRegister(); }) {}

uint32_t CKroAccessStack::Login(LOGIN_INFO& info) {
    if (m_messageMgr.GetLoginFlag()) {
        LOG_WARNING("Login End. Already Logined.");
        return KRO_ERROR_ALREADY_LOGIN;
    }
    CancelTriggers();  // those of a lost session may not have noticed yet
    if (!Connect(__func__, info.szServerIP, info.usServerPort)) return KRO_ERROR_CONNECT;

    const uint32_t ulLocalIP = AddressToAnnounce(m_messageMgr.GetLocalIP());
    const uint32_t result = Request(
        {__func__, NO_LOGIN_NEEDED}, [&](auto& request) { Codec::CreateLoginPacket(request, info, ulLocalIP); },
        [&](auto& answer) { return Codec::ParseLoginResp(answer, info); });
    return result == RAVO_OK ? OpenSession(info) : result;
}

bool CKroAccessStack::Connect(const char* operation, std::span<const char> serverIP, uint16_t usServerPort) {
    if (m_messageMgr.ConnectToServer(FieldText(serverIP), usServerPort)) return true;
    LOG_ERROR("%s End. Connect To Server(%.16s:%d) Failed. ErrCode is 0x%04X.", operation, serverIP.data(),
              usServerPort, KRO_ERROR_CONNECT);
    return false;
}

uint32_t CKroAccessStack::OpenSession(const LOGIN_INFO& info) {
    KRO_SESSION_ID session;
    std::copy_n(info.szSessionID, session.size(), session.begin());
    if (!m_messageMgr.SetSession(session)) {
        LOG_ERROR("Login End. The Connection is Lost. ErrCode is 0x%04X.", KRO_ERROR_NOT_CONNECTED);
        return KRO_ERROR_NOT_CONNECTED;
    }

    m_lSendHeartCount = 0;
    m_lRecvHeartCount = 0;
    if (!m_heartBeat.Start()) {
        LOG_ERROR("Login End. RegisterTimer Failed. ErrCode is 0x%04X.", KRO_ERROR_FAILED);
        LogOut();
        return KRO_ERROR_FAILED;
    }
    SendHeartBeat();
    return RAVO_OK;
}

uint32_t CKroAccessStack::LogOut() {
    if (!m_messageMgr.GetLoginFlag()) {
        LOG_ERROR("CKroAccessStack::LogOut()ULX_TRUE != m_bIsLogin, Logout failed!");
        return KRO_ERROR_NOT_LOGIN;
    }
    m_messageMgr.ExpectDisConnect();  // the server may hang up before we do
    const uint32_t result = SendReqMsgWithNoResp({__func__, NO_LOGIN_NEEDED}, Codec::CreateLogOutPacket);
    m_messageMgr.DisConnectFromServer();
    CancelTriggers();
    return result;
}

void CKroAccessStack::CancelTriggers() {
    m_heartBeat.Stop();
    m_consoleRegister.Stop();
}

void CKroAccessStack::SendHeartBeat() {
    if (!m_messageMgr.GetLoginFlag()) return m_heartBeat.Stop();
    if (const uint32_t ulSent = m_lSendHeartCount; ulSent >= HEART_BEATS_PER_CHECK) {
        LOG_INFO("CKroAccessStack::SendHeartBeat()Start checkHeartBeat,The SendHeartCount:%u", ulSent);
        if (!CheckHeartBeat()) return m_messageMgr.AbortConnection();
    }
    ++m_lSendHeartCount;
    SendReqMsgWithNoResp({__func__, KRO_ERROR_NOT_LOGIN, 0}, Codec::CreateHeartBeatPacket);
}

bool CKroAccessStack::CheckHeartBeat() {
    m_lSendHeartCount = 0;
    if (m_lRecvHeartCount.exchange(0) > 0) return true;
    LOG_ERROR("CKroAccessStack::CheckHeartBeat(),NO heartBeat from Server,ReportError!");
    return false;
}

uint32_t CKroAccessStack::CheckNewVersion(CHECK_VERSION_INFO& info) {
    if (!Connect(__func__, info.szServerIP, info.usServerPort)) return KRO_ERROR_CONNECT;
    return Request(
        {__func__, NO_LOGIN_NEEDED}, [&](auto& request) { Codec::CreateCheckVersionPacket(request, info); },
        [&](auto& answer) { return Codec::ParseCheckVersionResp(answer, info); });
}

uint32_t CKroAccessStack::ConsoleRegister(const IPI_CONSOLEREGISTER& info) {
    // Stopped first, or a renewal could follow the withdrawal and undo it.
    const bool bRegister = info.ulFlag == CONSOLE_FLAG_REGISTER;
    if (!bRegister) m_consoleRegister.Stop();
    m_ulConsoleID = info.ulConsoleID;
    if (const uint32_t result = ConsoleRegisterPrivate(info.ulFlag); result != RAVO_OK) return result;
    if (!bRegister || m_consoleRegister.Start()) return RAVO_OK;
    LOG_ERROR("ConsoleRegister End. RegisterTimer Failed. ErrCode is 0x%04X.", KRO_ERROR_FAILED);
    return KRO_ERROR_FAILED;
}

uint32_t CKroAccessStack::ConsoleRegisterPrivate(uint32_t ulFlag) {
    const OPERATION operation{__func__, KRO_ERROR_FAILED};
    const auto create = [&](auto& request) { Codec::CreateConsoleRegisterPacket(request, m_ulConsoleID, ulFlag); };
    return ulFlag == CONSOLE_FLAG_REGISTER ? SendReqMsgWithASyncResp(operation, create)
                                           : SendReqMsgWithNoResp(operation, create);
}

void CKroAccessStack::RenewConsoleRegister() {
    if (!m_messageMgr.GetLoginFlag()) return m_consoleRegister.Stop();
    ConsoleRegisterPrivate(CONSOLE_FLAG_REGISTER);
}
