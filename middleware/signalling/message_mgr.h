#pragma once

#include <map>

#include "middleware/runtime/trigger.h"
#include "middleware/signalling/alarm_task.h"
#include "middleware/signalling/iqiv_stack.h"
#include "middleware/signalling/signalling_results.h"
#include "middleware/signalling/tcp_conn_task.h"

struct INIT_PARAM_INFO;
class CKroMessageMgr;

/// Counts the asynchronous requests' time on the timer thread.
class CKroAsyncTimeOutCheck : public CTimerTrigger {
public:
    CKroAsyncTimeOutCheck(CQivTimer& timer, uint32_t nScales, CKroMessageMgr& messageMgr);
};

/// The transport under both protocol stacks: the link, the session on it, and the matching of answers to requests.
/// Any thread may call it. Whatever goes upward leaves on the notification or the alarm thread, with no lock held,
/// so the threads that read answers and count time never wait for a receiver.
///
/// Lock order: m_linkMutex, m_mutex. The timer thread may send and abort, which never take m_linkMutex.
class CKroMessageMgr {
public:
    struct CALLBACKS {
        std::function<void(const CKroPacket&)> AccessReport;
        std::function<void(const CKroPacket&)> MediaReport;
        std::function<void(const CKroPacket&)> Alarm;
        /// The answer is null when the wait has expired.
        std::function<void(uint16_t usRequestType, const CKroPacket* pAnswer)> AsyncAnswer;
        /// Once for each connection that ends unasked, with KRO_ERROR_RECV_FAILED or the code it was given up with.
        /// It is closed by then, and the session with it.
        std::function<void(uint32_t ulErrorCode)> LinkLost;
    };

    CKroMessageMgr(CConnMgr& connMgr, CQivTimer& timer, const SIGNALLING_INTERVALS& intervals);
    ~CKroMessageMgr() { Release(); }

    /// Starts the threads. The callbacks' targets must live until Release has returned. 0 or KRO_ERROR_INIT.
    uint32_t InitKroMessageMgr(const INIT_PARAM_INFO& info, CALLBACKS callbacks);
    /// Disconnects, ends the waiting requests and the threads for good, after what is queued for the callbacks
    /// has gone up. Once is enough.
    void Release();

    enum class LINK { FAILED, OPENED, KEPT };
    /// Which open connection is kept: one that carries a session or goes to this server, or any.
    enum class REUSE { SESSION_OR_SAME_SERVER, ANY_OPEN };
    /// Keeps the open connection as `reuse` says; otherwise connects anew.
    LINK ConnectToServer(std::string_view serverIP, uint16_t usServerPort, REUSE reuse = REUSE::SESSION_OR_SAME_SERVER);
    /// Ends the session and forgets the requests that wait for a notification. Requests that wait end by their time.
    void DisConnectFromServer();
    /// From now on the end of this connection is no loss.
    void ExpectDisConnect() { m_bDisConnectExpected = true; }
    /// Gives the connection up as lost, which is then reported with this code.
    void AbortConnection(uint32_t ulErrorCode) {
        m_ulAbortCode = ulErrorCode;
        m_tcpConnTask.Abort();
    }
    /// Our end of the connection, in network order; 0 without one.
    uint32_t GetLocalIP() const;

    /// Raises the login flag, unless the connection has been lost meanwhile.
    bool SetSession(const KRO_SESSION_ID& session);
    KRO_SESSION_ID GetSession() const;
    void SetLoginFlag(bool bIsLogin) { m_bIsLogin = bIsLogin; }
    bool GetLoginFlag() const { return m_bIsLogin; }

    uint16_t GetTransNo() { return m_usTransCounter++ & ~KRO_ANSWER_BIT; }
    CKroPacketPool::Loan GetIdlePacket() { return m_packetPool.GetIdlePacket(); }

    /// Sends all of the message, or fails and loses the link. 0 or KRO_ERROR_SEND.
    uint32_t SendMessage(const CKroPacket& message);
    /// Sends, and waits for the first message with the request's number. Also KRO_ERROR_TIMEOUT.
    uint32_t SendAndWaitResp(const CKroPacket& request, CKroPacket& answer);
    /// Sends; the answer or the expiry goes to AsyncAnswer.
    uint32_t SendAndNotifyResp(const CKroPacket& request);

private:
    friend class CKroAsyncTimeOutCheck;

    /// One request whose answer goes to a callback (not the notification of that name).
    struct ASYNC_RESP_INFO {
        enum : uint32_t { STACK_ACCESS = 1, STACK_MEDIA = 2 };

        uint32_t bTimeOut = 0;  ///< then no answer comes with it
        uint32_t ulCheckCount = 0;
        uint32_t ulStackType = STACK_ACCESS;
        uint16_t usTransNum = 0;
        uint16_t usMsgType = 0;
    };

    /// What the notification thread hands on: a private copy of a message, or the loss of the link.
    struct CKroMgrEvent : CRavoEvent {
        enum : uint32_t { ACCESS_REPORT = 1, MEDIA_REPORT = 2, ASYNC_RESP = 3, LINK_LOST = 4, THREAD_STOP = 5 };

        std::unique_ptr<CKroPacket> m_pPacket;
        ASYNC_RESP_INFO m_AsyncResp;  ///< for ASYNC_RESP
        uint32_t m_ulErrorCode = 0;   ///< for LINK_LOST
    };

    struct SYNC_WAIT {
        CKroPacket& answer;
        ULX_EVENT ended;
        bool bAnswered = false;
    };

    bool InitTcpConnTask();
    bool InitAlarmTask();
    bool InitEventQueue();
    uint32_t RunNotifyEventThread();
    void ExitNotifyEventThread();

    /// The wait of one request: ends with its answer, the time or Release.
    uint32_t StartWaitResp(SYNC_WAIT& wait);

    void CallBackNotifyRecvData(const CSocket& connection, ByteView bytes);
    void CallBackNotifyTcpReport(const CSocket& connection);

    // Under m_linkMutex.
    void HandleData(ByteView bytes);
    void DispatchMessage(const CKroPacket& message);
    void HandleResp(const CKroPacket& answer);
    void ReportPacketToStack(const CKroPacket& report, uint32_t ulEventType);
    void HandlAlarmPacket(const CKroPacket& alarm);
    void PutAlarmBlock();
    void LoseLink(uint32_t ulErrorCode);
    void CloseLink();

    void AsyncTimeOutCheck();
    void ProcNotifyEventThread();
    void NotifyAsyncPacket(const ASYNC_RESP_INFO& asyncResp, const CKroPacket* pPacket);

    const std::chrono::milliseconds m_answerWait;
    CALLBACKS m_callbacks;
    CKroPacketPool m_packetPool;
    std::atomic<uint16_t> m_usTransCounter = 1;
    std::atomic<bool> m_bIsLogin = false;
    std::atomic<bool> m_bDisConnectExpected = false;
    std::atomic<uint32_t> m_ulAbortCode = KRO_ERROR_RECV_FAILED;  ///< what the end of this connection is reported as
    std::atomic<bool> m_bReleased = false;

    mutable std::mutex m_mutex;  ///< for the next three
    KRO_SESSION_ID m_szSessionID{};
    std::map<uint16_t, SYNC_WAIT*> m_SyncWaitMap;
    std::map<uint16_t, ASYNC_RESP_INFO> m_AsyncWaitMap;

    std::mutex m_linkMutex;  ///< for the next three, and held while the connection opens, closes or is parsed
    CKroFramer m_framer;
    CKroPacket m_recvPacket;
    AlarmMsgBlock m_alarmBlock;

    /// Only reports are limited: there is one answer to a request and one loss to a connection, and neither may vanish.
    CSyncQueue<CKroMgrEvent> m_eventQueue{SIZE_MAX};
    ULX_THREAD m_notifyThread;
    CKroAlarmTask m_alarmTask;
    CTcpConnTask m_tcpConnTask;
    CKroAsyncTimeOutCheck m_asyncTimeOutCheck;
};
