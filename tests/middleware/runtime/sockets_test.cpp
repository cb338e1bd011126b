/*
 * Runs the connection manager over real loopback sockets: handles register with it, its threads
 * call their hooks, and the tests judge return values, connection status, hook counts and the
 * lines logged. The fixture starts a manager with a server that echoes, and Connect registers a
 * client at that server's address. Hooks run on other threads than the test, so their counters are
 * atomic and the tests poll them until a deadline.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <deque>
#include <future>

#include "middleware/runtime/conn_mgr.h"
#include "tests/support/wait.h"

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Port 0 lets the kernel pick a free port, so a test must read the real address back from the
// socket once it is registered.
const CNetworkAddr LOOPBACK = *CNetworkAddr::Parse("127.0.0.1", 0);

// Serves as either end of a connection. The read hook is off after a call until
// setHandleRecv(true) arms it again, so an object that does not echo is told of data once.
struct CConnection : CTcpConnHandle {
    void handle_recv() override {
        ++readable;
        if (!echoes) return;
        uint8_t buffer[64];
        const int32_t count = recv(buffer, false);
        if (count > 0) send(std::span(buffer, count), true);
        // A count of 0 means that there is nothing to read yet and keeps the hook armed; after a
        // negative one, arming it would only bring the same failure back.
        setHandleRecv(count >= 0);
    }
    void handle_send() override { ++writable; }

    bool echoes = false;
    std::atomic<int> readable = 0, writable = 0;
};

struct CServer : CTcpServerHandle {
    // Hands the manager a connection that this server keeps; -1 turns the peer away. The echo
    // setting is copied at this moment, so a test has to change it before it connects.
    int32_t handle_accept(const CNetworkAddr&, CTcpConnHandle*& pConnHandle) override {
        if (refuses) return -1;
        accepted.emplace_back().echoes = echoes;
        pConnHandle = &accepted.back();
        return 0;
    }

    std::atomic<bool> refuses = false, echoes = true;
    // A deque, as emplace_back leaves the elements already there in place, and the manager was
    // given pointers to them.
    std::deque<CConnection> accepted;
};

struct CDatagrams : CUdpSockHandle {
    void handle_recv() override {}
};

/// The connection layer's lines, from any thread, while it lives.
class CConnLines : public IConnMgrLog {
public:
    CConnLines() { SetConnMgrLog(this); }
    ~CConnLines() override { SetConnMgrLog(nullptr); }

    std::vector<std::string> With(std::string_view text) const {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        std::ranges::copy_if(m_lines, std::back_inserter(found),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
        return found;
    }

private:
    void writeLog(uint32_t, int32_t, const char* text, uint32_t length) override {
        const std::lock_guard lock(m_mutex);
        m_lines.emplace_back(text, length);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class Sockets : public testing::Test {
protected:
    void SetUp() override {
        // A period this long would time the tests out if anything waited for it.
        ASSERT_EQ(m_manager.init(600'000, true, false, true), 0);
        ASSERT_EQ(m_manager.run(), 0);
        ASSERT_EQ(m_manager.regTcpServer(LOOPBACK, m_server), 0);
        m_address = m_server.GetSocket()->LocalAddr();
    }

    int32_t Connect(CConnection& client, bool sync = true) {
        return m_manager.regTcpClient({}, m_address, client, sync, 0);
    }

    /// Declared first, so that it outlives the manager whose threads write to it.
    const CConnLines m_lines;
    CServer m_server;
    CConnection m_client;
    std::deque<CConnection> m_crowd;
    // Members are destroyed in reverse order, so the manager goes before the server and the
    // clients declared above, whose hooks its threads call.
    CConnMgr m_manager;
    CNetworkAddr m_address;
    uint8_t m_buffer[100];
};

}  // namespace

namespace {

/// The sanitizers' own checks need descriptors, and report faults that are none without them.
constexpr bool SANITIZED =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

/// Takes every descriptor that the process may still open, under a lowered limit, until it is destroyed.
class CNoDescriptorLeft {
public:
    CNoDescriptorLeft() {
        getrlimit(RLIMIT_NOFILE, &m_limit);
        // Only the soft limit is lowered, to 512 at most, which keeps the loop short; the hard
        // limit stays, so that the destructor may raise the soft one again without privileges.
        const rlimit lowered{std::min<rlim_t>(m_limit.rlim_cur, 512), m_limit.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        for (CFileDescriptor fd; (fd = CFileDescriptor(dup(STDERR_FILENO)));) m_taken.push_back(std::move(fd));
    }
    ~CNoDescriptorLeft() {
        m_taken.clear();
        setrlimit(RLIMIT_NOFILE, &m_limit);
    }

private:
    rlimit m_limit{};
    std::vector<CFileDescriptor> m_taken;
};

}  // namespace

TEST_F(Sockets, ServesFarMoreThan64Connections) {
    for (int i = 0; i < 150; ++i) ASSERT_EQ(Connect(m_crowd.emplace_back()), 0);
    for (int round = 0; round < 2; ++round) {
        for (CConnection& client : m_crowd) {
            ASSERT_EQ(client.send(AsBytes("ping"), true), 4);
            ASSERT_EQ(client.recvWithTimeout(std::span(m_buffer, 4), 30'000), 4);
        }
    }
    // These clients do not echo, so their hook never arms itself again: one call at most, though
    // two answers came. None at all is fine too, when the test's own read took the bytes first.
    for (CConnection& client : m_crowd) EXPECT_LE(client.readable, 1) << "called without being re-armed";
}

TEST_F(Sockets, AShortAnswerTimesOutAndClosingEndsALongWait) {
    ASSERT_EQ(Connect(m_client), 0);
    m_client.send(std::vector<uint8_t>(60), true);
    // 60 echoed bytes cannot fill a buffer of 100, and the call waits for all of it. The 110 in
    // the line is ETIMEDOUT on Linux.
    EXPECT_EQ(m_client.recvWithTimeout(m_buffer, 50), RECV_TIMED_OUT);
    EXPECT_EQ(m_lines.With("recv error. Error(110)").size(), 1u);

    auto waiting = std::async(std::launch::async, [&] { return m_client.recvWithTimeout(m_buffer, 600'000); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    // A second reader that waits meanwhile keeps its own time-out, whoever gets the bytes.
    m_client.send(std::vector<uint8_t>(60), true);
    uint8_t other[100];
    EXPECT_EQ(m_client.recvWithTimeout(other, 50), RECV_TIMED_OUT);
    const auto kept = m_client.GetSocket();
    m_manager.removeTcpClient(m_client);
    m_manager.removeTcpClient(m_client);
    EXPECT_EQ(waiting.get(), RECV_FAILED);
    EXPECT_EQ(m_client.GetSockFD(), -1);
    EXPECT_EQ(kept->Send(AsBytes("late"), 0), -1);
    EXPECT_EQ(Connect(m_client), 0);
}

TEST_F(Sockets, ARefusingPeerIsSeenToEndTheStreamAndSendingToItRaisesNoSignal) {
    m_server.refuses = true;
    // The kernel completes the handshake before the server's hook is asked, so even a refused
    // client connects, and learns of it by the end of the stream.
    ASSERT_EQ(Connect(m_client), 0);
    EXPECT_EQ(m_client.recvWithTimeout(m_buffer, 600'000), RECV_FAILED);
    EXPECT_EQ(m_lines.With("recv EOF!").size(), 1u);
    EXPECT_EQ(m_lines.With("recvWithTimeout: socket closed when receive").size(), 1u);
    // The first sends may still succeed, until the peer's reset has arrived; by default the kernel
    // then answers a further send with SIGPIPE, which would end the process.
    EXPECT_TRUE(Eventually([&] { return m_client.send(AsBytes("x"), true) == -1; }));
    EXPECT_EQ(m_client.send(AsBytes("x"), true), -1);
}

TEST_F(Sockets, APeerThatNeverReadsEndsABoundedSendAndTheReaderIsTold) {
    m_server.echoes = false;
    ASSERT_EQ(Connect(m_client), 0);
    const std::vector<uint8_t> bulk(16 << 20);
    // 16 << 20 is 16 MiB, more than the socket buffers take while nobody reads, so a send that
    // does not wait accepts only a part.
    EXPECT_LT(m_client.send(bulk, false), std::ssize(bulk));
    EXPECT_EQ(m_client.send(bulk, true, 20), -1);
    EXPECT_TRUE(Eventually([&] { return m_client.readable == 1; }));
    // The result is -1, not the 0 of a connection that merely has nothing to read: the failed send
    // has ended it.
    EXPECT_EQ(m_client.recv(m_buffer, false), -1);
}

TEST_F(Sockets, AnAsynchronousConnectIsSettledEitherWay) {
    ASSERT_EQ(Connect(m_client, false), 0);
    ASSERT_TRUE(Eventually([&] { return m_client.writable == 1; }));
    EXPECT_EQ(m_client.getConnStatus(), enConnected);
    // A connect that waits for a time tells of its end so too; only a blocking one does not.
    CConnection timed, blocking;
    ASSERT_EQ(m_manager.regTcpClient({}, m_address, timed, true, 5), 0);
    ASSERT_EQ(Connect(blocking), 0);
    ASSERT_TRUE(Eventually([&] { return timed.writable == 1; }));
    EXPECT_EQ(blocking.writable, 0);

    // Settled before the read hook, which would take the failure's error away: nothing reads it first.
    m_address.m_lIpAddr = CNetworkAddr::Parse("127.0.0.77", 0)->m_lIpAddr;  // nobody listens there
    m_client.echoes = true;
    const int read = m_client.readable;
    ASSERT_EQ(Connect(m_client, false), 0);
    ASSERT_TRUE(Eventually([&] { return m_client.writable == 2; }));
    EXPECT_EQ(m_client.getConnStatus(), enConnFailed);
    EXPECT_EQ(m_client.readable, read);
    EXPECT_EQ(m_lines.With("getsockopt says sockfd is wrong").size(), 1u) << "the peer refused it";
    EXPECT_EQ(Connect(m_client), -1);
    EXPECT_EQ(m_client.GetSockFD(), -1);
    // The failed registration began afresh, so nothing of the earlier ones is left to remove.
    m_manager.removeTcpClient(m_client);
    EXPECT_EQ(m_lines.With("pHandle->m_pHandleNode is NULL").size(), 1u);
    EXPECT_EQ(m_lines.With("pHandle removed more than once").size(), 0u);
    EXPECT_EQ(m_lines.With("CConnMgr::removeTcpClient: pTcpConnHandle(").size(), 1u);
}

TEST_F(Sockets, AConnectThatFailsSaysHowInTheLinesOfItsKind) {
    const CNetworkAddr refusing = *CNetworkAddr::Parse("127.0.0.77", m_address.HostPort());
    const CNetworkAddr unreachable = *CNetworkAddr::Parse("255.255.255.255", 1);
    // 111 is ECONNREFUSED and 101 is ENETUNREACH on Linux. With a time-out, a refusal shows only
    // while waiting for the socket, whereas an unreachable address fails in the connect call
    // itself, hence the different lines.
    struct {
        const CNetworkAddr& peer;
        bool sync;
        uint32_t timeoutSeconds;
        std::string text;
    } const cases[] = {
        {refusing, true, 0, "SyncConn server fail. error(111):"},
        {refusing, true, 5, "wait client: socket("},
        {unreachable, true, 0, "SyncConn server fail. error(101):"},
        {unreachable, true, 5, "AsyncConn server fail. error(101):"},
        {unreachable, false, 0, "AsyncConn server fail. error(101):"},
    };
    for (const auto& [peer, sync, timeoutSeconds, text] : cases) {
        SCOPED_TRACE(text);
        // The last two cases share one text and lines pile up over the loop, so the growth is
        // compared, not the total.
        const size_t before = m_lines.With(text).size();
        EXPECT_EQ(m_manager.regTcpClient({}, peer, m_client, sync, timeoutSeconds), -1);
        EXPECT_EQ(m_lines.With(text).size(), before + 1);
        EXPECT_EQ(m_client.getConnStatus(), enConnFailed);
    }
}

TEST_F(Sockets, AConnectIsFailedFromItsStartUntilItGetsFurther) {
    // A listener that accepts nobody and whose queue is full lets a connect wait.
    const CFileDescriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = LOOPBACK.ToSockAddr();
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Linux still queues one connection at a backlog of 0, so three attempts overfill the queue
    // and a later connect gets no answer.
    ASSERT_EQ(listen(listener.Get(), 0), 0);
    ASSERT_EQ(getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::vector<CFileDescriptor> queued;
    for (int i = 0; i < 3; ++i) {
        queued.emplace_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        connect(queued.back().Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const CNetworkAddr peer = *CNetworkAddr::Parse("127.0.0.1", ntohs(address.sin_port));

    auto connecting =
        std::async(std::launch::async, [&] { return m_manager.regTcpClient({}, peer, m_client, true, 20); });
    // Waits for the socket, so that the status read next belongs to a connect under way and not to
    // an untouched handle.
    EXPECT_TRUE(Eventually([&] { return m_client.GetSockFD() != -1; }));
    EXPECT_EQ(m_client.getConnStatus(), enConnFailed);
    EXPECT_EQ(connecting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    m_client.close();  // ends the wait
    EXPECT_EQ(connecting.get(), -1);
}

TEST_F(Sockets, LinesNameTheRegistrationAndTheThreadThatTheyAreAbout) {
    ASSERT_EQ(Connect(m_client), 0);
    // Skips the 12 characters of the label and takes 14: 0x and twelve hex digits, as a user-space
    // address on 64-bit Linux is usually printed.
    const auto node = [](const std::string& line) { return line.substr(line.find("pHandleNode(") + 12, 14); };
    const std::vector<std::string> added = m_lines.With("addHandle: manager type: CTcpConnMgr");
    ASSERT_FALSE(added.empty());
    m_manager.removeTcpClient(m_client);
    const std::vector<std::string> removed = m_lines.With("CConnMgr::removeTcpClient: pTcpConnHandle(");
    const std::vector<std::string> closed = m_lines.With("CTcpConnHandle::close: close connection");
    ASSERT_EQ(removed.size(), 1u);
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(node(removed.back()), node(added.back()));
    EXPECT_THAT(closed.back(), HasSubstr("m_pHandleNode(" + node(added.back())));

    // The thread that starts a manager says which thread it started, and that one says that it runs.
    const auto threadOf = [](const std::string& line) {
        // Cuts 123 out of thread(123): as the label has 7 characters and the number ends before
        // the closing bracket and colon.
        const size_t start = line.find("thread(") + 7;
        return line.substr(start, line.find("):") - start);
    };
    const std::vector<std::string> invoked = m_lines.With("CTcpConnMgr invoke mainLoop");
    ASSERT_EQ(invoked.size(), 1u);
    const std::vector<std::string> created = m_lines.With("manager type: CTcpConnMgr. create thread");
    EXPECT_THAT(created, ElementsAre(EndsWith("create thread " + threadOf(invoked[0]))));
    EXPECT_EQ(threadOf(created.at(0)), std::to_string(ULX_GetCurrentThread()));
}

TEST_F(Sockets, BothHooksRunForWhatTheSocketWasWatchedFor) {
    // The read hook switches off the send interest after the socket was watched for it: the send hook still runs.
    struct CBoth : CConnection {
        void handle_recv() override {
            // The first call arms both interests and leaves the echoed byte unread. In the next
            // pass the socket is readable and writable: the read hook withdraws the send interest,
            // and the send hook still gets its one call. Not armed again, the read hook stops at
            // 2.
            if (++readable == 1) {
                setHandleSend(true);
                setHandleRecv(true);  // the byte stays unread, so the next pass finds both ready
            } else {
                setHandleSend(false);
            }
        }
    } client;
    ASSERT_EQ(Connect(client), 0);
    client.send(AsBytes("x"), true);
    EXPECT_TRUE(Eventually([&] { return client.writable == 1; }));
    EXPECT_EQ(client.readable, 2);
}

TEST_F(Sockets, DatagramsNameTheirSenderAndARemovedPortIsFreeAtOnce) {
    CDatagrams a, b;
    m_manager.setLocalIp("127.0.0.78");
    ASSERT_EQ(m_manager.regUdpSocket({}, a, false), 0);
    ASSERT_EQ(m_manager.regUdpSocket({}, b, false), 0);
    const CNetworkAddr addressOfB = b.GetSocket()->LocalAddr();
    // Binding the very same address again at once fails if the removed socket is still open; a
    // hundred rounds also catch a close that comes late only now and then.
    for (int i = 0; i < 100; ++i) {
        m_manager.removeUdpSocket(b);
        ASSERT_EQ(m_manager.regUdpSocket(addressOfB, b, false), 0);
    }

    CNetworkAddr sender;
    EXPECT_EQ(b.recv(m_buffer, sender, false), 0);
    EXPECT_EQ(a.send(addressOfB, AsBytes("abc"), true), 3);
    EXPECT_EQ(b.recvWithTimeout(m_buffer, sender, 30'000), 3);
    EXPECT_EQ(sender, a.GetSocket()->LocalAddr());
    EXPECT_EQ(sender.IpText(), "127.0.0.78");

    auto waiting = std::async(std::launch::async, [&] { return b.recv(m_buffer, sender, true); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    m_manager.removeUdpSocket(a);
    m_manager.removeUdpSocket(b);
    EXPECT_EQ(waiting.get(), -1);
}

TEST_F(Sockets, AHookMayUseAnotherManagerWhileTheyStop) {
    // Every thread stops before any manager goes: a hook still running meets the others whole.
    struct CRemover : CConnection {
        void handle_recv() override {
            ++readable;
            // Until the manager of listening sockets has stopped too.
            EXPECT_TRUE(Eventually([&] { return !lines->With("CTcpServerMgr. exit complete").empty(); }));
            manager->removeUdpSocket(datagrams);
        }
        const CConnLines* lines;
        CConnMgr* manager;
        CDatagrams datagrams;
    } client;
    client.lines = &m_lines;
    client.manager = &m_manager;
    ASSERT_EQ(m_manager.regUdpSocket({}, client.datagrams, false), 0);
    ASSERT_EQ(Connect(client), 0);
    client.send(AsBytes("x"), true);
    // The hook has to be running before exit starts, or there would be nothing to wait for. It
    // then holds its own thread up until the listening side has stopped.
    ASSERT_TRUE(Eventually([&] { return client.readable == 1; }));
    m_manager.exit();
    EXPECT_EQ(client.datagrams.GetSockFD(), -1);
    EXPECT_THAT(m_lines.With("is NULL"), IsEmpty());
}

TEST(ConnMgr, WithoutADescriptorLeftItFailsToStartAndSaysWhich) {
    if (SANITIZED) GTEST_SKIP() << "the sanitizers need descriptors of their own";
    const CConnLines lines;
    CConnMgr manager;
    {
        const CNoDescriptorLeft none;
        EXPECT_EQ(manager.init(10, true, false, false), -1);
    }
    EXPECT_THAT(lines.With("CConnMgr::init"), testing::ElementsAre(testing::EndsWith("init m_pUdpSockMgr fail")));
    EXPECT_EQ(manager.init(10, true, false, false), 0) << "once there are descriptors again";
}

TEST(ConnMgr, AcceptsThatFailForWantOfDescriptorsWriteFewLines) {
    if (SANITIZED) GTEST_SKIP() << "the sanitizers need descriptors of their own";
    const CConnLines lines;
    CConnMgr manager;
    ASSERT_EQ(manager.init(10, false, false, true), 0);
    ASSERT_EQ(manager.run(), 0);
    CServer server;
    ASSERT_EQ(manager.regTcpServer(LOOPBACK, server), 0);
    const sockaddr_in address = server.GetSocket()->LocalAddr().ToSockAddr();
    // Made while descriptors can still be had, as none is left for it below.
    const CFileDescriptor client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    {
        const CNoDescriptorLeft none;
        // The connect needs no accept: the kernel puts it in the listener's queue, where it stays
        // until the server can take it.
        ASSERT_EQ(connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // It tries again after each 10 ms; without a limit, these lines would come within some 60 ms.
        const auto start = std::chrono::steady_clock::now();
        // 24 is EMFILE. One line more than a second's allowance has to wait for the next second,
        // so getting it must take about that long; 900 ms leaves a margin.
        ASSERT_TRUE(Eventually([&] { return lines.With("accept Error(24)").size() > CLogLimiter::LINES_PER_SECOND; }));
        EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    }
    EXPECT_TRUE(Eventually([&] { return server.accepted.size() == 1; })) << "once there are descriptors again";
    // The server is destroyed before the manager, as it was declared later, so the threads that
    // use it have to stop first.
    manager.exit();
}
