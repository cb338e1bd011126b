// What attackers without the key, who have recorded a decoder's link, do to the decoders' server and to the
// decoders that are registered with it. Each measurement prints its figures; run by hand:
//     build/bench/wall/attacks/wall_attacks [--gtest_filter=Attacks.Loiterers]

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "platform/text/text.h"
#include "tests/middleware/routing/raw_peer.h"
#include "tests/middleware/routing/routing_rig.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int TRIALS = 10;
constexpr int MAX_DIALS = 20;
constexpr int REQUESTS = 200;
constexpr auto WATCHED = 5s;

class Attacks : public CRoutingRig {
protected:
    void SetUp() override {
        m_limits = {};  // as shipped
        m_log = m_dir / "logs/ravo.log";
        SetLogPath(m_log.native());
        SetLogLevel(LOG_LEVEL_WARNING);
        ASSERT_TRUE(StartLogModule());
        BootWall();
        m_pWall = std::make_unique<sim::CRemoteDecoder>(
            sim::DecoderOptions{.port = m_listenPort, .id = DecoderId(50), .localAddress = "127.0.1.1"});
        ASSERT_TRUE(Registers(DecoderId(50)));
        auto& wall = Business(BUSINESS_TYPE_RD_REAL_VIDEO);
        SetField(wall.m_pszDecoderID, DecoderId(50));
        wall.m_ulChannelID = 1;
        ASSERT_EQ(Start(wall), 0u);
        m_pPlaying = &wall;
        ASSERT_TRUE(Eventually([&] { return m_pWall->Channel(1).frameCount > 0; }));
        Recording();
    }
    void TearDown() override {
        m_pWall.reset();
        m_pStreamMgr->Exit();
        StopLogModule();
    }

    /// A decoder registers through a relay that keeps what it passes, and goes.
    void Recording() {
        const CRecordingWire wire(m_listenPort);
        {
            const sim::CRemoteDecoder decoder({.port = wire.Port(), .id = DecoderId(1)});
            ASSERT_TRUE(Registers(DecoderId(1)));
            Call(&IStreamMgr::SetVolume, Volume(1), 50);
            ASSERT_TRUE(Eventually([&] { return !wire.FromDecoder(sim::DECODER_VOLUME | 0x1000).empty(); }));
        }
        // Its registration and its going.
        ASSERT_TRUE(Eventually([&] { return DecoderReports().size() == 3; }));
        m_registration = wire.FromDecoder(sim::DECODER_REGISTER).at(0).bytes;
        for (const auto& answer : wire.FromDecoder()) {
            if (answer.type & sim::DECODER_RESPONSE) m_answers.push_back(answer.bytes);
        }
        m_reports = DecoderReports().size();
    }

    CBusiness& Volume(int number) {
        auto& business = Business(BUSINESS_TYPE_RD_REAL_VIDEO);
        SetField(business.m_pszDecoderID, DecoderId(number));
        return business;
    }

    /// Dials as a decoder does, sending its registration `bytesPerMs` at a time, until it is registered.
    int Dials(int bytesPerMs = 0) const {
        for (int dial = 1; dial <= MAX_DIALS; ++dial) {
            const CRawPeer peer(m_listenPort);
            const sim::Bytes registration = Registration({.id = DecoderId(1), .channels = 2});
            bool sent = true;
            for (size_t at = 0; bytesPerMs && at < registration.size() && sent; at += bytesPerMs) {
                sent = peer.Send(sim::ByteView(registration)
                                     .subspan(at)
                                     .first(std::min<size_t>(bytesPerMs, registration.size() - at)));
                std::this_thread::sleep_for(1ms);
            }
            if (!bytesPerMs) sent = peer.Send(registration);
            const auto answer = sent ? peer.Receive() : std::nullopt;
            const auto question = answer ? peer.Receive() : std::nullopt;
            if (question && question->type == sim::DECODER_HEARTBEAT &&
                peer.Send(Heartbeat(DecoderId(1), 0x1001, question->packId)) && peer.Ping()) {
                return dial;
            }
        }
        return MAX_DIALS + 1;
    }

    /// What the registered decoders get meanwhile, and what the log takes.
    void Report(const std::string& attack, std::function<int()> dial) {
        const uintmax_t logBefore = LogSize();
        const size_t framesBefore = m_pWall->Channel(1).frameCount;
        const auto begin = std::chrono::steady_clock::now();
        std::vector<double> latencies;
        for (int i = 0; i < REQUESTS; ++i) {
            const auto asked = std::chrono::steady_clock::now();
            const uint32_t result = Call(&IStreamMgr::SetVolume, *m_pPlaying, 50);
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
            if (result != 0) std::cout << "a request failed: " << result << '\n';
        }
        std::vector<int> dials;
        for (int trial = 0; trial < TRIALS; ++trial) dials.push_back(dial());
        while (std::chrono::steady_clock::now() - begin < WATCHED) std::this_thread::sleep_for(100ms);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::ranges::sort(latencies);
        const size_t genuine = 2 * dials.size();
        const size_t reports = DecoderReports().size() - m_reports;
        m_reports = DecoderReports().size();
        std::cout << Format("| %s | %d, %d | %.2f ms, %.2f ms | %.0f | %zu | %.1f KB |\n", attack.c_str(),
                            *std::ranges::max_element(dials), dials.front(), latencies[REQUESTS / 2], latencies.back(),
                            (m_pWall->Channel(1).frameCount - framesBefore) / seconds,
                            reports > genuine ? reports - genuine : 0, (LogSize() - logBefore) / 1024.0);
    }

    /// The decoder goes again after each dial, so that the next dial finds its ID free.
    std::function<int()> Dialling(int bytesPerMs = 0) {
        return [this, bytesPerMs] { return Dials(bytesPerMs); };
    }

    uintmax_t LogSize() const {
        uintmax_t size = 0;
        for (const auto& entry : fs::directory_iterator(m_log.parent_path())) size += entry.file_size();
        return size;
    }

    /// Each of `count` threads, from addresses 127.0.0.2 on, does `attack` again and again with the address it has.
    struct CROWD {
        std::vector<std::jthread> threads;
    };
    CROWD Crowd(int count, std::function<void(const char*)> attack) const {
        CROWD crowd;
        for (int i = 0; i < count; ++i) {
            crowd.threads.emplace_back([attack, address = StrangerAddress(i % 8 + 1)](const std::stop_token& stop) {
                while (!stop.stop_requested()) attack(address.c_str());
            });
        }
        return crowd;
    }

    fs::path m_log;
    std::unique_ptr<sim::CRemoteDecoder> m_pWall;
    CVideoBusiness* m_pPlaying = nullptr;
    sim::Bytes m_registration;
    std::vector<sim::Bytes> m_answers;
    size_t m_reports = 0;
};

TEST_F(Attacks, Figures) {
    std::cout << "| attack | dials to register: most, first | volume request: median, slowest of " << REQUESTS
              << " | frames a second on the wall | reports not of the decoder | log at level 4 |\n";
    Report("none", Dialling());
    {
        const CStrangers loiterers(m_listenPort, CStrangers::TRICKLING, 100);
        Report("100 loiterers from four addresses, a registration that takes 25 ms", Dialling(7));
    }
    {
        const auto reflecting = Crowd(8, [&](const char* address) {
            const CRawPeer impostor(m_listenPort, address);
            impostor.Send(m_registration);
            for (int i = 0; i < 8; ++i) {
                const auto message = impostor.Receive();
                if (!message) break;
                if ((message->type & ~sim::DECODER_RESPONSE) == sim::DECODER_HEARTBEAT) impostor.Send(message->bytes);
            }
        });
        Report("8 impostors reflecting our heartbeats", Dialling());
    }
    {
        const auto replaying = Crowd(1, [&](const char* address) {
            CRawPeer(m_listenPort, address).Send(m_registration);
            std::this_thread::sleep_for(1s);
        });
        Report("a registration replayed once a second", Dialling());
    }
    {
        const auto replaying =
            Crowd(8, [&](const char* address) { CRawPeer(m_listenPort, address).Send(m_registration); });
        Report("registrations replayed from 8 addresses as fast as they go", Dialling());
    }
    {
        sim::Bytes fake = sim::CWriter().Be32(0x10001).Be32(16384).Zeros(16).U8(1).U8(1).Be16(2).Take();
        fake.resize(16384, 0xA5);
        const auto faking = Crowd(8, [&](const char* address) { CRawPeer(m_listenPort, address).Send(fake); });
        Report("16 KB registrations with a made-up authenticator from 8 addresses", Dialling());
    }
    {
        const auto answering = Crowd(8, [&](const char* address) {
            const CRawPeer impostor(m_listenPort, address);
            for (const sim::Bytes& answer : m_answers) impostor.Send(answer);
            impostor.Send(Heartbeat(DecoderId(1)));
        });
        Report("recorded answers and heartbeats replayed from 8 addresses", Dialling());
    }
}

}  // namespace
