#pragma once

#include <gmock/gmock.h>

#include "middleware/api/playback.h"
#include "middleware/media/egress.h"
#include "middleware/media/frame.h"
#include "middleware/media/ingress.h"
#include "middleware/media/tuning.h"
#include "middleware/runtime/conn_mgr.h"
#include "middleware/runtime/ini_config.h"
#include "simulator/frames.h"
#include "simulator/platform.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/wait.h"

using sim::Bytes;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

inline constexpr uint32_t GRESS_PORT = 7;
inline constexpr uint32_t BUSINESS_ID = 42;

/// For MEDIA_TUNING::pfnWriteFile: the disk is full once a file has this size.
template <off_t SIZE>
ssize_t WriteUpTo(int descriptor, const void* bytes, size_t size, off_t offset) {
    if (offset < SIZE) return pwrite(descriptor, bytes, std::min<size_t>(size, SIZE - offset), offset);
    errno = ENOSPC;
    return -1;
}

/// A video frame of `size` bytes in all, whose filling tells its tick.
Bytes Frame(uint32_t tick, bool key = false, size_t size = 124);
Bytes Join(const std::vector<Bytes>& parts);

/// Keeps what a gress reports.
class CReports {
public:
    CALLBACK_FUN_INFO Registration() { return {CALLBACK_TYPE_UNIFY, Receive, this}; }
    /// Set before the start; runs on the reporting thread.
    std::function<void(const UNIFY_CALLBACK_PARAM&)> onReport;

    std::vector<Bytes> Frames() const { return Bodies(NOTIFY_TYPE_MEDIA_DATA); }
    std::vector<uint32_t> Ticks() const;
    std::vector<Bytes> Bodies(uint32_t type) const;
    /// Each body as its 32-bit words.
    std::vector<std::vector<uint32_t>> Words(uint32_t type) const;
    /// The second word of each body, the first being the port: a status or a position.
    std::vector<uint32_t> Values(uint32_t type) const;

private:
    static uint32_t Receive(UNIFY_CALLBACK_PARAM* pParam, void* pSelf);

    mutable std::mutex m_mutex;
    mutable std::map<uint32_t, std::vector<Bytes>> m_bodies;
};

/// The log of the run, at its most detailed level, from here to Read.
class CRunLog {
public:
    CRunLog();
    ~CRunLog();
    /// Ends the log and gives what it wrote.
    std::string Read();
    /// What the log has written so far; it goes on.
    std::string SoFar() const;

private:
    CTempDir m_folder;
};

/// The lines of a log that hold `text`.
std::vector<std::string> LinesWith(const std::string& log, std::string_view text);
/// For each line of a log that holds one of `texts`, the first that it holds: what happened, in order.
std::vector<std::string> Sequence(const std::string& log, const std::vector<std::string>& texts);
/// The level of the first line that holds `text`, as the log names it ("WARNING"); "" when there is none.
std::string LevelOf(const std::string& log, std::string_view text);

/// A plain socket on loopback, for what the simulator would never do. Receive gives nothing at a stream's end.
class CRawSocket {
public:
    CRawSocket(int type, const char* localIp = "127.0.0.1");
    CRawSocket(CFileDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}

    uint16_t Port() const;
    CRawSocket& Connect(uint16_t port);
    bool TryConnect(uint16_t port);
    CRawSocket Accept();
    CRawSocket& Listen();
    CRawSocket& Send(ByteView bytes);
    /// One datagram, or exactly so many bytes of a stream.
    Bytes Receive(size_t size = 2000);
    bool HasInput() const;
    /// Waits for the peer to end the stream; false if data came instead, or nothing came.
    bool Ends();

private:
    CFileDescriptor m_descriptor;
};

/// The services that a gress needs, and a receiver for its reports.
class MediaTest : public testing::Test {
protected:
    MediaTest();

    void Prepare(CIngress& ingress);
    uint32_t Prepare(CEgress& egress, const CBusiness& business);
    /// Aims the business at a channel of the simulator.
    static void Aim(CVideoBusiness& business, uint16_t port, uint32_t stream, uint32_t protocol = PROTOCOL_TYPE_TCP);

    CTempDir folder;
    CConnMgr connMgr;
    CINIConfig config;
    MEDIA_TUNING tuning;  ///< for the gresses initialised after a change
    const INIT_PARAM_INFO param{.pConnMgr = &connMgr, .pINIConfig = &config, .pMediaTuning = &tuning};
    CReports reports;
};
