#include <netdb.h>
#include <unistd.h>

#include <climits>

#include "middleware/api/init_param.h"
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

CKroHeartBeat::CKroHeartBeat(CQivTimer& timer, uint32_t nScales, CKroAccessStack& stack)
    : CTimerTrigger(timer, nScales, [&stack] {
          const bool bSent = stack.SendHeartBeat() == RAVO_OK;
          LOG_INFO(bSent ? "Send HeartBeat Success!" : "Send HeartBeat Failed!");
      }) {}

CKroConsoleRegister::CKroConsoleRegister(CQivTimer& timer, uint32_t nScales, CKroAccessStack& stack)
    : CTimerTrigger(timer, nScales, std::function<void(uint64_t)>([&stack](uint64_t tick) {
                        LOG_INFO("CKroConsoleRegister::onTrigger Start. pArg is %p. Scales is %llu. Style is %d.",
                                 static_cast<void*>(&stack), static_cast<unsigned long long>(tick), TIMER_PERIODIC);
                        const uint32_t result = stack.ConsoleRegisterPrivate(CONSOLE_FLAG_REGISTER);
                        LOG_INFO("CKroConsoleRegister::onTrigger End. Result is 0x%04X.", result);
                    })) {}

CKroAccessStack::CKroAccessStack(CKroMessageMgr& messageMgr, const CUnifyCallback& callback, CQivTimer& timer,
                                 const SIGNALLING_INTERVALS& intervals)
    : CKroStackBase(messageMgr, callback),
      m_heartBeat(timer, intervals.ulHeartBeatScales, *this),
      m_consoleRegister(timer, intervals.ulConsoleRegisterScales, *this) {}

uint32_t CKroAccessStack::InitSignalAccessStack(const INIT_PARAM_INFO& info) {
    if (!info.pTimer) {
        LOG_ERROR("InitSignalAccessStack Failed,because CQivTimer is not inited(0x4002)!");
        return KRO_ERROR_INIT;
    }
    LOG_INFO("CKroAccessStack::InitSignalAccessStack() Success!");
    return RAVO_OK;
}

uint32_t CKroAccessStack::Login(LOGIN_INFO& info) {
    LOG_INFO("Login Start.");
    if (m_messageMgr.GetLoginFlag()) {
        LOG_WARNING("Login End. Already Logined.");
        return KRO_ERROR_ALREADY_LOGIN;
    }
    CancelTriggers();  // those of a lost session may not have noticed yet
    if (!Connect("Login", info.szServerIP, info.usServerPort)) return KRO_ERROR_CONNECT;

    const uint32_t ulLocalIP = AddressToAnnounce(m_messageMgr.GetLocalIP());
    const OPERATION operation{.name = __func__,
                              .ulNotLoggedIn = NO_LOGIN_NEEDED,
                              .texts = {.start = "",
                                        .end = "",
                                        .createFailed = "Login End. Create Login Packet Failed. ErrCode is 0x%04X.",
                                        .sendFailed = "Login End. Send Packet Failed. ErrCode is 0x%04X.",
                                        .timeout = "Login End. WaitRespTimeout"}};
    // The session opens while the login's packets are still held: they go back after its first heartbeat.
    const uint32_t result = Request(
        operation, [&](auto& request) { Codec::CreateLoginPacket(request, info, ulLocalIP); },
        [&](auto& answer) {
            const uint32_t parsed = Codec::ParseLoginResp(answer, info);
            return parsed == RAVO_OK ? OpenSession(info) : parsed;
        });
    LOG_INFO("Login End.Reslut is 0x%04X.", result);
    return result;
}

bool CKroAccessStack::Connect(const char* operation, std::span<const char> serverIP, uint16_t usServerPort) {
    // An open connection is used as it is.
    if (const auto link = m_messageMgr.ConnectToServer(FieldText(serverIP), usServerPort);
        link != CKroMessageMgr::LINK::FAILED) {
        if (link == CKroMessageMgr::LINK::OPENED) {
            LOG_INFO("Connect To Server(%.16s:%d) Success.", serverIP.data(), usServerPort);
        }
        return true;
    }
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
    LOG_INFO("Login Success. The Session is Open.");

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
    LOG_INFO("CKroAccessStack::LogOut() Start!");
    if (!m_messageMgr.GetLoginFlag()) {
        LOG_ERROR("CKroAccessStack::LogOut()ULX_TRUE != m_bIsLogin, Logout failed!");
        return KRO_ERROR_NOT_LOGIN;
    }
    m_messageMgr.ExpectDisConnect();  // the server may hang up before we do
    const uint32_t result = SendReqMsgWithNoResp(
        {.name = __func__,
         .ulNotLoggedIn = NO_LOGIN_NEEDED,
         .texts = {.start = "", .end = "", .sendFailed = "CKroAccessStack::LogOut() Send Failed!"}},
        Codec::CreateLogOutPacket);
    m_messageMgr.DisConnectFromServer();
    CancelTriggers();
    LOG_INFO("CKroAccessStack::LogOut() End");
    return result;
}

void CKroAccessStack::CancelTriggers() {
    m_heartBeat.Stop();
    m_consoleRegister.Stop();
}

uint32_t CKroAccessStack::ReleaseSignalAccessStack() {
    LOG_INFO("CKroAccessStack::ReleaseSignalAccessStack() Start!");
    CancelTriggers();
    LOG_INFO("CKroAccessStack::ReleaseSignalAccessStack() End!");
    return RAVO_OK;
}

uint32_t CKroAccessStack::SendHeartBeat() {
    // A session that has ended is not checked, or its silence would be reported as a second loss.
    if (!m_messageMgr.GetLoginFlag()) {
        LOG_ERROR("CKroAccessStack::SendHeartBeat()ULX_TRUE != m_bIsLogin, HeartBeat failed!");
        m_heartBeat.Stop();
        return KRO_ERROR_NOT_LOGIN;
    }
    if (const uint32_t ulSent = m_lSendHeartCount; ulSent >= HEART_BEATS_PER_CHECK) {
        LOG_INFO("CKroAccessStack::SendHeartBeat()Start checkHeartBeat,The SendHeartCount:%u", ulSent);
        if (!CheckHeartBeat()) {
            LOG_ERROR("CKroAccessStack::SendHeartBeat()ULX_TRUE != m_bIsConnect, HeartBeat failed!");
            return KRO_ERROR_NOT_CONNECTED;
        }
    }
    const uint32_t result = SendReqMsgWithNoResp(
        {.name = __func__,
         .ulNotLoggedIn = NO_LOGIN_NEEDED,
         .usTransNum = 0,
         .texts = {.start = "", .end = "", .sendFailed = "CKroAccessStack::SendHeartBeat()Send Failed!"}},
        Codec::CreateHeartBeatPacket);
    if (result != RAVO_OK) return result;
    const uint32_t ulSent = ++m_lSendHeartCount;
    LOG_INFO("CKroAccessStack::SendHeartBeat() End,m_lSendHeartCount:%u", ulSent);
    return RAVO_OK;
}

bool CKroAccessStack::CheckHeartBeat() {
    m_lSendHeartCount = 0;
    if (m_lRecvHeartCount.exchange(0) > 0) return true;
    LOG_ERROR("CKroAccessStack::CheckHeartBeat(),NO heartBeat from Server,ReportError!");
    ReportError(KRO_ERROR_LINK_LOST);
    return false;
}

uint32_t CKroAccessStack::CheckNewVersion(CHECK_VERSION_INFO& info) {
    LOG_INFO("CKroAccessStack::CheckNewVersion() Start!");
    constexpr auto END = "CKroAccessStack::CheckNewVersion() End,The Result:0x%04x";
    // Any open connection is asked, whichever server the record names.
    if (m_messageMgr.ConnectToServer(FieldText(info.szServerIP), info.usServerPort, CKroMessageMgr::REUSE::ANY_OPEN) ==
        CKroMessageMgr::LINK::FAILED) {
        LOG_ERROR("CKroAccessStack::CheckNewVersion(),ConnectToServer failed,Result:0x%04x!", KRO_ERROR_CONNECT);
        LOG_INFO(END, KRO_ERROR_CONNECT);
        return KRO_ERROR_CONNECT;
    }
    return Request(
        {.name = __func__,
         .ulNotLoggedIn = NO_LOGIN_NEEDED,
         .texts = {.start = "",
                   .end = END,
                   .sendFailed = "CKroAccessStack::CheckNewVersion(),Send Failed!",
                   .timeout = "CKroAccessStack::CheckNewVersion(),WaitRespTimeout!(0x4006)"},
         .endLine = OPERATION::END_LINE::ON_EVERY_PATH},
        [&](auto& request) { Codec::CreateCheckVersionPacket(request, info); },
        [&](auto& answer) { return Codec::ParseCheckVersionResp(answer, info); });
}

uint32_t CKroAccessStack::ConsoleRegister(const IPI_CONSOLEREGISTER& info) {
    // Stopped first, or a renewal could follow the withdrawal and undo it.
    const bool bRegister = info.ulFlag == CONSOLE_FLAG_REGISTER;
    if (!bRegister) m_consoleRegister.Stop();
    m_ulConsoleID = info.ulConsoleID;
    if (const uint32_t result = ConsoleRegisterPrivate(info.ulFlag); result != RAVO_OK) {
        LOG_ERROR("ConsoleRegister End. Result is 0x%04X.", result);
        return result;
    }
    if (bRegister && !m_consoleRegister.Start()) {
        LOG_ERROR("ConsoleRegister End. RegisterTimer Failed. ErrCode is 0x%04X.", KRO_ERROR_FAILED);
        return KRO_ERROR_FAILED;
    }
    LOG_INFO("ConsoleRegister End. Result is 0x%04X.", RAVO_OK);
    return RAVO_OK;
}

uint32_t CKroAccessStack::ConsoleRegisterPrivate(uint32_t ulFlag) {
    if (!CheckIsLogined()) {
        LOG_ERROR("ConsoleRegisterPrivate End. Has Not Logined.");
        return KRO_ERROR_FAILED;
    }
    LOG_INFO("ConsoleRegisterPrivate Start. ConsoleID is %d. Flag is %d.", m_ulConsoleID.load(), ulFlag);
    const OPERATION operation{
        .name = __func__,
        .ulNotLoggedIn = NO_LOGIN_NEEDED,
        .texts = {
            .start = "",
            .createFailed = "ConsoleRegisterPrivate End. CreateConsoleRegisterPacket Failed. ErrCode is 0x%04X."}};
    const auto create = [&](auto& request) { Codec::CreateConsoleRegisterPacket(request, m_ulConsoleID, ulFlag); };
    return ulFlag == CONSOLE_FLAG_REGISTER ? SendReqMsgWithASyncResp(operation, create)
                                           : SendReqMsgWithNoResp(operation, create);
}
