#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <future>

#include "middleware/api/callback.h"
#include "middleware/api/devices.h"
#include "middleware/api/init_param.h"
#include "middleware/api/playback.h"
#include "middleware/api/ptz.h"
#include "middleware/api/record_query.h"
#include "middleware/api/session.h"
#include "middleware/api/streams.h"
#include "middleware/runtime/conn_mgr.h"
#include "middleware/runtime/log.h"
#include "middleware/runtime/timer.h"
#include "middleware/signalling/iqiv_stack.h"
#include "platform/text/text.h"
#include "simulator/platform.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/wait.h"

using sim::Bytes;
using sim::CWriter;

inline const std::string CAMERA = sim::CameraId(1);
inline const std::string PTZ = sim::PtzId(1);

inline Bytes Slice(const Bytes& bytes, size_t from, size_t size = SIZE_MAX) {
    const ByteView part = CByteReader(bytes).At(from).Bytes(size);
    return {part.begin(), part.end()};
}

/// A record whose first text is `id`, as most requests are.
template <class Record, size_t N>
Record With(char (Record::*field)[N], std::string_view id) {
    Record record{};
    FillField(record.*field, id);
    return record;
}

/// The log of what a test runs while it lives, as support staff would read it.
class CRunLog {
public:
    CRunLog() {
        SetLogPath((m_folder / "ravo.log").string());
        SetLogLevel(LOG_LEVEL_INFO);
        EXPECT_TRUE(StartLogModule());
    }
    ~CRunLog() { StopLogModule(); }

    std::string Read() {
        StopLogModule();
        return FileContent(m_folder / "ravo.log");
    }

private:
    const CTempDir m_folder;
};

/// A line of the log at its level, from the file that writes it.
testing::Matcher<std::string> LogLine(std::string_view level, std::string_view file, std::string_view text);

/// A search of the given cameras over all of 2024.
class CSearch {
public:
    explicit CSearch(uint8_t queryType, const std::vector<std::string>& cameras = {CAMERA});
    RECORD_QUERY_CONDITION& Condition() { return *reinterpret_cast<RECORD_QUERY_CONDITION*>(m_condition.data()); }
    QUERY_RECORD_REQ_INFO& Request() { return *m_request; }

private:
    Bytes m_condition;
    std::unique_ptr<QUERY_RECORD_REQ_INFO> m_request = std::make_unique<QUERY_RECORD_REQ_INFO>();
};

/// The stack on a real timer and connection manager, with a simulated platform to talk to.
class CStackTest : public testing::Test {
protected:
    CStackTest();

    /// Replaces the stack by a new one, logged out.
    void Restart(const SIGNALLING_INTERVALS& intervals = {});
    uint32_t Login(std::string_view password = sim::PASSWORD, uint16_t port = 0);
    /// A request that succeeds in a healthy session.
    uint32_t Ping();
    uint32_t ListDevices(bool bSync);

    /// The next request of the type gets this body, or this answer.
    void AnswerWith(uint16_t type, sim::ByteView body);
    void RewriteAnswer(uint16_t type, std::function<Bytes(const sim::Message&)> make);
    /// Waits for the latest message of a type, of which there must by then be `count`.
    Bytes Sent(uint16_t type, size_t count = 1);

    /// Waits for the oldest notification of the type, and takes it. A record list has its data appended.
    Bytes Take(uint32_t notifyType);
    template <class Body>
    Body Take(uint32_t notifyType) {
        Bytes bytes = Take(notifyType);
        EXPECT_GE(bytes.size(), sizeof(Body));
        bytes.resize(sizeof(Body));
        return *reinterpret_cast<Body*>(bytes.data());
    }
    /// How many of the type are left once everything that the platform has sent so far is through. Needs a link.
    size_t Untaken(uint32_t notifyType);

    sim::CPlatform m_platform{{.video = {.source = sim::Source::Silent}}};
    std::vector<ACCESS_NODE_INFO> m_accessNodes{MAX_ACCESS_NODES};
    LOGIN_INFO m_login{};
    std::unique_ptr<DEVICE_REQ_INFO> m_devices = std::make_unique<DEVICE_REQ_INFO>();
    /// The callback takes this first, as the control bus takes its own.
    std::mutex m_busLock;
    std::atomic<size_t> m_callbacksEntered = 0;

private:
    static uint32_t OnNotify(UNIFY_CALLBACK_PARAM* pParam, void* pUserData);

    std::mutex m_mutex;
    std::map<uint32_t, std::deque<Bytes>> m_notifications;

protected:
    CQivTimer m_timer;
    CConnMgr m_connMgr;
    std::unique_ptr<IQivStack> m_stack;
};

/// The same, logged in.
class CSessionTest : public CStackTest {
protected:
    void SetUp() override { ASSERT_EQ(Login(), 0u); }
    void TearDown() override { EXPECT_THAT(m_platform.Complaints(), testing::IsEmpty()); }
};
