#include "middleware/media/net_video_receiver.h"

#include <poll.h>
#include <sys/ioctl.h>

#include "middleware/api/callback.h"
#include "middleware/media/fail.h"
#include "middleware/media/tuning.h"
#include "platform/text/text.h"

using namespace std::chrono_literals;

namespace {

/// A lost request would cost the whole stream.
constexpr int UDP_REQUEST_REPEATS = 3;
constexpr auto TOLERATED_FAILURE_DELAY = 50ms;
/// What the log says of a wait for the receive thread: it ended.
constexpr long WAIT_OBJECT_0 = 0;

// The receiver reads on its own thread; the connection manager only opens and closes its socket.
class CIngressTcpHandle final : public CTcpConnHandle {
    void handle_recv() override {}
};

class CIngressUdpHandle final : public CUdpSockHandle {
    void handle_recv() override {}
};

}  // namespace

MEDIA_STREAM_PARAM MEDIA_STREAM_PARAM::Of(const CVideoBusiness& business) {
    return {{business.m_ulServerIP, business.m_usServerPort},
            business.m_lProtocolType,
            business.m_bUseVTDU,
            std::string(FieldText(business.m_pszSessionID)),
            business.m_ulStreamID};
}

MEDIA_STREAM_PARAM MEDIA_STREAM_PARAM::Live(const CVideoBusiness& business) {
    MEDIA_STREAM_PARAM param = Of(business);
    if (!param.bUseVTDU) {
        param.lProtocolType = PROTOCOL_TYPE_UDP;
        param.strStreamKey = FieldText(business.m_pszCameraID);
    }
    return param;
}

CNetVideoReceiver::CNetVideoReceiver(CConnMgr& connMgr, EVENTS events, const MEDIA_TUNING& tuning, OWNER owner)
    : m_connMgr(connMgr),
      m_events(std::move(events)),
      m_tuning(tuning),
      m_bTellsDrained(owner != OWNER::enLive),
      m_bDownload(owner == OWNER::enDownload),
      m_PackManager(tuning) {
    LOG_INFO("Enter CNetVideoReceiver::Init.");
    LOG_INFO("CNetVideoReceiver::Init Finished");
    // The events are its callback.
    LOG_INFO("Enter CNetVideoReceiver::RegisterCallBack(Type:0x%X).", CALLBACK_TYPE_UNIFY);
}

CNetVideoReceiver::~CNetVideoReceiver() {
    LOG_INFO("CNetVideoReceiver::Release");
    // Without a socket it has never run, or its start failed: the stop says that there is nothing to stop.
    m_bRunning || !m_pHandle ? void(StopReceiveMediaData()) : JoinThread();
}

CNetVideoReceiver::Clock::time_point CNetVideoReceiver::SilenceLimit() const {
    return Clock::now() + std::chrono::milliseconds(m_tuning.ulReceiveTimeoutMs);
}

uint32_t CNetVideoReceiver::StartReceiveMediaData() {
    JoinThread();
    const MEDIA_STREAM_PARAM& param = m_stParam;
    LOG_INFO("CNetVideoReceiver::StartReceiveMediaData ip=%s port=%d protoType=%d bUseVTDU=%d streamId=%d",
             param.server.IpText().c_str(), param.server.HostPort(), param.lProtocolType, param.bUseVTDU,
             param.ulStreamID);
    if (const uint32_t ulResult = OpenSocket()) return ulResult;
    m_PackManager.ClearAllFrames();
    m_PackManager.RegisterDataCallBack([this](ByteView wireFrame) { FrameDataProc(wireFrame); },
                                       [this](MEDIA_BASIC_INFO info) {
                                           info.ProtocolType = m_stParam.lProtocolType;
                                           m_events.onMediaInfo(info);
                                       },
                                       this);
    {
        const std::lock_guard lock(m_mutex);
        m_pSocket = m_pHandle->GetSocket();
        m_bRunning = true;
        m_bRecvPaused = false;
    }
    m_bPauseTimeout = false;
    m_bEndExpected = false;
    m_bIdle = false;
    m_bMoreWaiting = false;
    m_bFirstFrameReceived = false;
    if (ULX_CreateThread(m_hRecvThread, "media receive", [this] { DataRecvThreadEntry(); }) == ULX_OK) return RAVO_OK;
    // The socket stays registered until the stop or the release.
    LOG_CRITICAL("CNetVideoReceiver::StartReceiveMediaData  0 == m_hRecvThread");
    return RAVO_ERROR_IEGRESS_THREAD_FAILED;
}

uint32_t CNetVideoReceiver::StopReceiveMediaData() {
    LOG_INFO("CNetVideoReceiver::StopReceiveMediaData");
    if (!m_pHandle) {
        {
            const std::lock_guard lock(m_mutex);
            m_bRunning = m_bRecvPaused = false;
        }
        m_bPauseTimeout = false;
        return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "CNetVideoReceiver::StopReceiveMediaData Pointer is NULL!");
    }
    LOG_DEBUG(m_stParam.lProtocolType == PROTOCOL_TYPE_UDP
                  ? "CNetVideoReceiver::StopReceiveMediaData m_pUdpHandle->close()"
                  : "CNetVideoReceiver::StopReceiveMediaData m_pTcpHandle->close()");
    LOG_INFO("CNetVideoReceiver::StopReceiveMediaData Start waiting media thread to exit");
    const bool bThread = m_hRecvThread.IsStarted();
    JoinThread();
    if (bThread) LOG_INFO("CNetVideoReceiver::StopReceiveMediaData WaitForSingleObject = %ld", WAIT_OBJECT_0);
    return RAVO_OK;
}

void CNetVideoReceiver::JoinThread() {
    {
        const std::lock_guard lock(m_mutex);
        m_bRunning = m_bRecvPaused = false;
        if (m_pSocket) m_pSocket->Shutdown();
    }
    m_bPauseTimeout = false;
    m_changed.notify_all();
    if (m_hRecvThread.IsStarted()) m_hRecvThread.Join();
}

uint32_t CNetVideoReceiver::OpenSocket() {
    m_pHandle.reset();
    if (m_stParam.lProtocolType == PROTOCOL_TYPE_UDP) {
        auto pHandle = std::make_unique<CIngressUdpHandle>();
        if (const int32_t lError = m_connMgr.regUdpSocket({}, *pHandle, false)) {
            return MEDIA_FAIL(RAVO_ERROR_IEGRESS_REG_UDP_FAILED,
                              "CNetVideoReceiver::StartReceiveMediaData regUdpSocket error:%d", lError);
        }
        m_pHandle = std::move(pHandle);
    } else {
        auto pHandle = std::make_unique<CIngressTcpHandle>();
        if (const int32_t lError = m_connMgr.regTcpClient({}, m_stParam.server, *pHandle, true, 0)) {
            return MEDIA_FAIL(RAVO_ERROR_IEGRESS_REG_TCP_FAILED,
                              "CNetVideoReceiver::StartReceiveMediaData regTcpClient error:%d", lError);
        }
        m_pHandle = std::move(pHandle);
    }
    m_pHandle->setHandleRecv(false);
    return RAVO_OK;
}

void CNetVideoReceiver::CloseSocket() {
    if (m_stParam.lProtocolType == PROTOCOL_TYPE_UDP) {
        m_connMgr.removeUdpSocket(static_cast<CUdpSockHandle&>(*m_pHandle));
    } else {
        m_connMgr.removeTcpClient(static_cast<CTcpConnHandle&>(*m_pHandle));
    }
    const std::lock_guard lock(m_mutex);
    m_pSocket.reset();
}

bool CNetVideoReceiver::SetPause(bool bPause) {
    const std::lock_guard lock(m_mutex);
    if (bPause) m_bPauseTimeout = true;
    m_changed.notify_all();
    return m_bRecvPaused.exchange(bPause);
}

bool CNetVideoReceiver::IsDrained() const {
    const std::lock_guard lock(m_mutex);
    if (!m_pSocket) return true;
    // In this order: bytes that have left the socket keep the thread from being idle until they are dealt with.
    int unread = 0;
    ioctl(m_pSocket->Descriptor(), FIONREAD, &unread);
    return unread == 0 && m_bIdle;
}

void CNetVideoReceiver::DataRecvThreadEntry() {
    LOG_INFO("CNetVideoReceiver::DataRecvThreadEntry Start to receive media data");
    const uint32_t ulResult = DataRecvThread();
    LOG_INFO("CNetVideoReceiver::DataRecvThreadEntry DoReceiveMediaData returns :%d", ulResult);
    if (m_bRunning) {
        LOG_ERROR("CNetVideoReceiver::DataRecvThreadEntry Media Connection Disconnected!!!");
        m_events.onStatus(STREAM_STATE_BROKEN);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_bRunning = false;
    }
    LOG_INFO("CNetVideoReceiver::DataRecvThreadEntry Media receive thread exit");
}

uint32_t CNetVideoReceiver::DataRecvThread() {
    const bool bTcp = m_pSocket->IsStream();
    LOG_INFO("CNetVideoReceiver::DataRecvThread ProtocalType = %d", m_stParam.lProtocolType);
    const auto request = MakeMediaRequest(m_stParam.bUseVTDU, m_stParam.strStreamKey, m_stParam.ulStreamID);
    uint32_t ulResult = RAVO_OK;
    if (bTcp) {
        ulResult = TcpMediaDataReceive(request);
        if (ulResult != RAVO_ERROR_IEGRESS_MEDIA_REQUEST_FAILED) {
            LOG_INFO("CNetVideoReceiver::DataRecvThread TcpMediaDataReceive returns: %d", ulResult);
        }
    } else {
        for (int i = 0; i < UDP_REQUEST_REPEATS && ulResult == RAVO_OK; ++i) {
            const ssize_t lSent = m_pSocket->Send(request, m_tuning.ulReceiveTimeoutMs, &m_stParam.server);
            LOG_INFO("CNetVideoReceiver::DataRecvThread Send UDP media request result is:%zd", lSent);
            if (lSent <= 0) {
                ulResult = MEDIA_FAIL(RAVO_ERROR_IEGRESS_MEDIA_REQUEST_FAILED,
                                      "CNetVideoReceiver::DataRecvThread Send UDP media request Failed ：%d！", errno);
            }
        }
        if (ulResult == RAVO_OK) {
            ulResult = UdpMediaDataReceive();
            LOG_INFO("CNetVideoReceiver::DataRecvThread UdpMediaDataReceive returns:%d", ulResult);
        }
    }
    CloseSocket();
    if (ulResult == RAVO_ERROR_IEGRESS_MEDIA_REQUEST_FAILED) return ulResult;
    // How the reading ended has been said; past the request the thread itself has not failed.
    LOG_INFO("CNetVideoReceiver::DataRecvThread Finished returns: %d", RAVO_OK);
    return RAVO_OK;
}

uint32_t CNetVideoReceiver::UdpMediaDataReceive() {
    LOG_INFO("CNetVideoReceiver::UdpMediaDataReceive Function started");
    uint8_t buffer[MAX_PACKLEN];
    auto deadline = SilenceLimit();
    while (WaitWhilePaused()) {
        CNetworkAddr sender;
        const ssize_t lCount = Receive(buffer, deadline, &sender);
        if (lCount < 0) {
            if (!TolerateFailedRead()) {
                LOG_INFO(
                    "CNetVideoReceiver::UdpMediaDataReceive recvWithTimeout Receive incorrect，error:%d Thread End",
                    errno);
                return RAVO_ERROR_IEGRESS_RECV_FAILED;
            }
        } else if (lCount == 0 || lCount > std::ssize(buffer) || sender.m_lIpAddr != m_stParam.server.m_lIpAddr) {
            LOG_DEBUG("CNetVideoReceiver::UdpMediaDataReceive Dropped %zd bytes from %s", lCount,
                      sender.IpText().c_str());
            m_bMoreWaiting = false;  // or a flood of these would keep the deadline from being looked at
            continue;
        } else if (const ByteView datagram(buffer, lCount); IsMediaReply(datagram)) {
            LOG_INFO("CNetVideoReceiver::UdpMediaDataReceive Received response to  media data request.");
            NoteSuccessfulRead();
            SetReceiveVTDURspFlag(true);
        } else if (WaitWhilePaused()) {
            NoteSuccessfulRead();
            const uint32_t ulResult = m_PackManager.InsertPack(datagram);
            LOG_DEBUG("CNetVideoReceiver::UdpMediaDataReceive m_PackManager.InsertPack returns:%d", ulResult);
        }
        deadline = SilenceLimit();
    }
    return RAVO_OK;
}

uint32_t CNetVideoReceiver::TcpMediaDataReceive(ByteView request) {
    if (m_pSocket->Send(request, m_tuning.ulReceiveTimeoutMs) != std::ssize(request)) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_MEDIA_REQUEST_FAILED,
                          "CNetVideoReceiver::DataRecvThread Send TCP media request Failed");
    }
    CPacketSplitter splitter;
    if (!ReceiveTcpReply(splitter)) return RAVO_ERROR_IEGRESS_MEDIA_REQUEST_FAILED;
    SetReceiveVTDURspFlag(true);

    while (WaitWhilePaused()) {
        if (const auto packet = splitter.TakePacket()) {
            const uint32_t ulResult = m_PackManager.InsertPack(*packet);
            LOG_DEBUG("CNetVideoReceiver::TcpMediaDataReceive m_PackManager.InsertPack returns:%d", ulResult);
        } else if (const ssize_t lCount = Receive(splitter.Room(), SilenceLimit()); lCount > 0) {
            splitter.Commit(lCount);
            NoteSuccessfulRead();
        } else if (!TolerateFailedRead()) {
            const int error = lCount < 0 ? errno : 0;  // 0: the server has closed the connection
            if (m_bDownload) {
                LOG_INFO(
                    "CNetVideoReceiver::TcpMediaDataReceive recvWithTimeout Receive pack header error:%d Thread End",
                    error);
            } else if (splitter.HoldsPacketHead()) {
                LOG_INFO("CNetVideoReceiver::TcpMediaDataReceive, recvWithTimeout Receive pack body error:%d", error);
            } else {
                LOG_INFO(
                    "CNetVideoReceiver::TcpMediaDataReceive, recvWithTimeout Receive pack header error:%d Thread End",
                    error);
            }
            return RAVO_ERROR_IEGRESS_RECV_FAILED;
        }
    }
    return RAVO_OK;
}

bool CNetVideoReceiver::ReceiveTcpReply(CPacketSplitter& splitter) {
    std::optional<ByteView> reply;
    while (!(reply = splitter.Take(MEDIA_REPLY_SIZE))) {
        const ssize_t lCount = Receive(splitter.Room(), SilenceLimit());
        if (lCount <= 0) {
            return MEDIA_FAIL(false, "CNetVideoReceiver::DataRecvThread TCP Receive media reply Failed ：%zd！",
                              lCount);
        }
        splitter.Commit(lCount);
    }
    if (const uint32_t ulError = MediaReplyError(*reply)) {
        return MEDIA_FAIL(false, "CNetVideoReceiver::DataRecvThread TCP Media reply packet errorcode is：%d！",
                          ulError);
    }
    return true;
}

ssize_t CNetVideoReceiver::Receive(std::span<uint8_t> buffer, Clock::time_point deadline, CNetworkAddr* pFrom) {
    const auto left = [&] {
        return static_cast<uint32_t>(
            std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), 0ms).count());
    };
    // Bytes that a wait inside the receive has taken are in no place that IsDrained could look at.
    if (!m_bTellsDrained) return m_pSocket->Receive(buffer, left(), pFrom);
    for (;;) {
        if (!m_bMoreWaiting) {
            m_bIdle = true;
            const bool bReadable = m_pSocket->Wait(POLLIN, left());
            m_bIdle = false;
            if (!bReadable) {
                errno = ETIMEDOUT;
                return -1;
            }
        }
        const ssize_t lCount = m_pSocket->Receive(buffer, 0, pFrom);
        // A stream that left room in the buffer is empty now; asking it again would waste a system call per frame.
        m_bMoreWaiting = m_pSocket->IsStream() ? lCount == std::ssize(buffer) : lCount >= 0;
        if (lCount >= 0 || errno != ETIMEDOUT) return lCount;
        errno = 0;  // nothing failed: the log's lines must not show it
    }
}

void CNetVideoReceiver::NoteSuccessfulRead() {
    if (!m_bPauseTimeout) return;
    const std::lock_guard lock(m_mutex);
    m_bPauseTimeout = m_bRecvPaused.load();
}

bool CNetVideoReceiver::TolerateFailedRead() {
    if (m_bRunning && !m_bPauseTimeout && !m_bEndExpected) return false;
    // A closed connection fails at once, every time.
    std::unique_lock lock(m_mutex);
    m_bIdle = true;
    m_changed.wait_for(lock, TOLERATED_FAILURE_DELAY, [this] { return !m_bRunning; });
    return true;
}

bool CNetVideoReceiver::WaitWhilePaused() {
    if (m_bRecvPaused) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_bRecvPaused || !m_bRunning; });
    }
    return m_bRunning;
}

uint32_t CNetVideoReceiver::SetReceiveVTDURspFlag(bool bReceived) {
    LOG_INFO("Enter CNetVideoReceiver::SetReceiveVTDURspFlag(%d).", bReceived);
    if (bReceived) m_events.onReply();
    LOG_INFO("Exit CNetVideoReceiver::SetReceiveVTDURspFlag Successfully.");
    return RAVO_OK;
}

void CNetVideoReceiver::FrameDataProc(ByteView wireFrame) {
    const auto frame = UnwrapFrame(wireFrame);
    if (!frame) return;
    if (!std::exchange(m_bFirstFrameReceived, true)) {
        LOG_INFO("CNetVideoReceiver::FrameDataProc Receive the first frame comes");
        m_events.onStatus(STREAM_STATE_STARTED);
    }
    m_events.onFrame(*frame);
}
