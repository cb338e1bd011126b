#pragma once

#include "middleware/media/business.h"
#include "middleware/media/pack_manager.h"
#include "middleware/media/tuning.h"
#include "middleware/runtime/conn_mgr.h"

struct MEDIA_STREAM_PARAM {
    CNetworkAddr server;
    uint32_t lProtocolType = PROTOCOL_TYPE_UDP;
    bool bUseVTDU = true;
    std::string strStreamKey;  ///< never logged
    uint32_t ulStreamID = 0;

    /// With the business's transport, and its session ID as the key.
    static MEDIA_STREAM_PARAM Of(const CVideoBusiness& business);
    /// The same for a live view; but a media server, asked directly, sends by UDP only and knows it by its camera.
    static MEDIA_STREAM_PARAM Live(const CVideoBusiness& business);
};

/// Fetches one stream from a media server or relay, on a thread of its own. It never reconnects.
/// Start, stop and GetSocketID are the owner's, one at a time; the rest is for any thread.
class CNetVideoReceiver {
public:
    /// Called on the receive thread, which StopReceiveMediaData joins.
    struct EVENTS {
        std::function<void(ByteView)> onFrame;   ///< a consistent frame, valid during the call
        std::function<void(uint32_t)> onStatus;  ///< the first frame has come, or the stream has ended by itself
        std::function<void(MEDIA_BASIC_INFO)> onMediaInfo;
        std::function<void()> onReply = [] {};  ///< the server has answered; over UDP perhaps repeatedly
    };

    /// Whose stream it fetches.
    enum class OWNER { enLive, enPlayback, enDownload };

    /// The tuning must outlive it. Only the receiver of a platform recording answers IsDrained, which costs it a
    /// system call a read.
    CNetVideoReceiver(CConnMgr& connMgr, EVENTS events, const MEDIA_TUNING& tuning, OWNER owner = OWNER::enLive);
    ~CNetVideoReceiver();

    /// The stream that the next start opens.
    void SetMediaStreamParam(const MEDIA_STREAM_PARAM& param) { m_stParam = param; }
    /// Ends an earlier stream, and returns once the socket is open; the request and its reply are the thread's.
    uint32_t StartReceiveMediaData();
    /// RAVO_ERROR_NULL_POINTER if no start has opened a socket.
    uint32_t StopReceiveMediaData();
    std::shared_ptr<CSocket> GetSocketID() const { return m_pHandle ? m_pHandle->GetSocket() : nullptr; }

    /// Stops or resumes reading, and answers the state before. From a pause until the next successful read,
    /// silence and a closed connection do not end the stream.
    bool SetPause(bool bPause);
    /// While set, they never do: the server has said that it has nothing more to send.
    void SetEndExpected(bool bExpected) { m_bEndExpected = bExpected; }
    /// Every byte that has arrived has been dealt with. For a receiver that tells it.
    bool IsDrained() const;
    /// Drops the frames in assembly. Waits for a running onFrame.
    void ClearFrames() { m_PackManager.ClearAllFrames(); }

private:
    using Clock = std::chrono::steady_clock;

    uint32_t OpenSocket();
    void CloseSocket();
    /// Ends the thread, if there is one, without a word.
    void JoinThread();

    void DataRecvThreadEntry();
    uint32_t DataRecvThread();
    uint32_t UdpMediaDataReceive();
    uint32_t TcpMediaDataReceive(ByteView request);
    bool ReceiveTcpReply(CPacketSplitter& splitter);
    ssize_t Receive(std::span<uint8_t> buffer, Clock::time_point deadline, CNetworkAddr* pFrom = nullptr);
    Clock::time_point SilenceLimit() const;
    void NoteSuccessfulRead();
    /// False when the failure ends the stream.
    bool TolerateFailedRead();
    /// The server has answered the request.
    uint32_t SetReceiveVTDURspFlag(bool bReceived);
    bool WaitWhilePaused();
    void FrameDataProc(ByteView wireFrame);

    CConnMgr& m_connMgr;
    const EVENTS m_events;
    const MEDIA_TUNING& m_tuning;
    const bool m_bTellsDrained;
    const bool m_bDownload;
    CPackManager m_PackManager;
    MEDIA_STREAM_PARAM m_stParam;
    std::unique_ptr<CNetworkHandle> m_pHandle;

    mutable std::mutex m_mutex;          ///< held to change the next three
    std::shared_ptr<CSocket> m_pSocket;  ///< set while the thread runs
    std::atomic<bool> m_bRunning = false;
    std::atomic<bool> m_bRecvPaused = false;
    std::condition_variable m_changed;

    std::atomic<bool> m_bPauseTimeout = false;
    std::atomic<bool> m_bEndExpected = false;
    std::atomic<bool> m_bIdle = false;  ///< the thread holds no unprocessed packet, and is not reading
    bool m_bMoreWaiting = false;        ///< the receive thread's own, like the next
    bool m_bFirstFrameReceived = false;
    ULX_THREAD m_hRecvThread;
};
