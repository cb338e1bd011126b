#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "middleware/media/tuning.h"
#include "middleware/routing/stream_mgr.h"
#include "middleware/runtime/ini_config.h"
#include "simulator/platform.h"
#include "simulator/probes.h"
#include "tests/support/counting_decoder/counting_decoder.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

/// A notification's body, as 32-bit words.
using Words = std::vector<uint32_t>;

/// A stream manager with real gresses between the simulated platform and a counting plug-in. The rig plays the
/// control bus: it owns the businesses, opens their channels and keeps every notification.
class CRoutingRig : public testing::Test {
protected:
    static constexpr uint32_t TV_WALL = 1;
    static constexpr char KEY[] = "abc";

    CRoutingRig();
    ~CRoutingRig() override;

    /// Makes a new stream manager from m_config and m_limits, and runs it.
    uint32_t Boot(uint32_t functionType = 0);
    /// Boots with the TV-wall right, listening on m_listenPort.
    void BootWall();
    void SetPorts(const std::string& first, const std::string& last);
    /// What all cameras send from now on.
    void SetVideo(const sim::Video& video);

    /// A record of the class that the type needs, over TCP, with a window of its own. Playbacks span `seconds`.
    CVideoBusiness& Business(uint32_t type, int camera = 1, int seconds = 30);
    /// Initialises and starts.
    uint32_t Start(CBusiness& business);
    uint32_t Stop(CBusiness& business) { return Call(&IStreamMgr::StopBusiness, business); }
    uint32_t Record(CVideoBusiness& business, const std::string& fileName);
    CVideoBusiness& Download(int camera, int seconds, const std::string& fileName);
    /// A local playback, initialised and parsed.
    void PrepareFile(CVideoBusiness& business, const std::string& fileName);

    template <class Operation, class... Arguments>
    uint32_t Call(Operation operation, Arguments&&... arguments) {
        const CAutoLock lock(m_bus);
        return std::invoke(operation, *m_pStreamMgr, std::forward<Arguments>(arguments)...);
    }

    std::vector<Words> Reports(uint32_t notifyType) const;
    /// Waits for that very notification.
    [[nodiscard]] bool Hears(uint32_t notifyType, const Words& body) const;
    std::vector<HARD_DECODE_INFO> DecoderReports() const;
    /// Waits until the last report about the decoder says that it is registered: it may be asked from then on.
    [[nodiscard]] bool Registers(const std::string& decoderID) const;
    /// Waits until the business's window has got so many frames.
    [[nodiscard]] bool Shows(const CBusiness& business, size_t frames) const;
    std::vector<sim::SyntheticFrame> Shown(const CBusiness& business) const;

    CTempDir m_dir;
    sim::CPlatform m_platform;
    CCountingDecoder m_plugin;
    CINIConfig m_config;
    CConnMgr m_connMgr;
    CQivTimer m_timer;
    ULX_MUTEX m_bus;
    MEDIA_TUNING m_mediaTuning;
    REMOTE_DECODER_LIMITS m_limits{.ulRegisterScales = 60000, .ulIdleScales = 60000, .ulResponseMs = 60000};
    uint16_t m_listenPort = 0;
    uint32_t m_channelRefusal = 0;            ///< the answer to requests for a new channel
    std::function<void()> m_onDecoderReport;  ///< runs on the reporting thread, after the report is kept
    std::function<void(const STREAM_REQUEST&)> m_onStreamRequest;  ///< runs first, on the requesting thread
    std::unique_ptr<IStreamMgr> m_pStreamMgr;

private:
    static uint32_t OnNotify(UNIFY_CALLBACK_PARAM* pParam, void* pRig);
    uint32_t OnStreamRequest(const STREAM_REQUEST& request);
    CVideoBusiness& Find(uint32_t businessID) const;

    std::vector<std::pair<std::unique_ptr<CVideoBusiness>, int>> m_businesses;  ///< each with its seconds
    mutable std::mutex m_mutex;
    std::map<uint32_t, std::vector<sim::Bytes>> m_notifications;
};

/// Numbered frames, 200 a second.
inline sim::Video QuickVideo(uint32_t limit = UINT32_MAX) {
    return {.source = sim::Source::Synthetic, .sizes = {200, 3000}, .interval = sim::Milliseconds(5), .limit = limit};
}

/// The first of `count` free ports, at most 99. They lie below the range that the system hands out.
uint16_t FreePorts(int count);
