// The listening port, as peers that need not keep to the protocol see it.

#include <future>
#include <iostream>
#include <list>
#include <regex>

#include "platform/text/text.h"
#include "tests/middleware/routing/raw_peer.h"
#include "tests/middleware/routing/routing_rig.h"
#include "tests/support/hex.h"

namespace fs = std::filesystem;

namespace {

using testing::ElementsAre;
using testing::Pair;

class DecoderServer : public CRoutingRig {
protected:
    CRawPeer Peer() const { return CRawPeer(m_listenPort); }

    CRawPeer Decoder(int number) const {
        CRawPeer peer = Peer();
        EXPECT_TRUE(peer.Register(DecoderId(number)));
        return peer;
    }

    /// Each reported decoder's number and status, once there are `count` reports.
    std::vector<std::pair<int, uint32_t>> Statuses(size_t count) const {
        EXPECT_TRUE(Eventually([&] { return DecoderReports().size() >= count; }));
        std::vector<std::pair<int, uint32_t>> statuses;
        for (const auto& info : DecoderReports())
            statuses.emplace_back(std::stoi(info.pszDecoderID + 12), +info.ulDecoderStatus);
        return statuses;
    }

    /// A decoder that dials again when it is closed unanswered, at most `tries` times; `pDials` counts them.
    std::optional<CRawPeer> Persistent(int number, int tries, int* pDials = nullptr) const {
        for (int i = 0; i < tries; ++i) {
            if (pDials) ++*pDials;
            CRawPeer peer = Peer();
            if (peer.Register(DecoderId(number))) return peer;
        }
        return std::nullopt;
    }

    /// The log's file, written from now on until the test ends.
    fs::path StartLog(int32_t level) {
        const fs::path log = m_dir / "logs/ravo.log";
        SetLogPath(log.native());
        SetLogLevel(level);
        EXPECT_TRUE(StartLogModule());
        return log;
    }
    ~DecoderServer() override { StopLogModule(); }

    /// Whether a request to the decoder gets the answer that the decoder gives.
    bool Answers(const CRawPeer& decoder, int number) {
        auto result = Ask(number);
        const auto request = decoder.Receive();
        return request && decoder.Send(Response(request->type, request->packId, 0x333)) && result.get() == 0x333;
    }

    /// A volume request to the decoder, on its way.
    std::future<uint32_t> Ask(int number) {
        auto& business = Business(BUSINESS_TYPE_RD_REAL_VIDEO);
        SetField(business.m_pszDecoderID, DecoderId(number));
        return std::async(std::launch::async, [&] { return Call(&IStreamMgr::SetVolume, business, 50); });
    }
};

TEST_F(DecoderServer, RegistersAnswersHeartbeatsAndUnregisters) {
    BootWall();
    const CRawPeer peer = Peer();
    const std::string id = "12345678901234567890";
    ASSERT_TRUE(peer.Send(Heartbeat(id)));
    const sim::Bytes reply = peer.Receive().value().bytes;
    EXPECT_EQ(sim::Bytes(reply.begin(), reply.begin() + 28),
              Hex("0002 0007 00000034 1B026642211D4B0CF32C1B0B022DF993 01 01 1001"));

    // Types that nobody handles are read whole and ignored, and a heartbeat response is not answered.
    sim::CWriter burst;
    burst.Raw(sim::DecoderPacket(9, 1, sim::Bytes(16384 - 28), "wrong")).Raw(sim::DecoderPacket(3, 1, {}, "wrong"));
    burst.Raw(Heartbeat(id, 0x1001));
    ASSERT_TRUE(peer.Send(burst));
    for (const uint8_t byte : Registration({.id = id, .name = std::string(32, 'N'), .channels = 16})) {
        ASSERT_TRUE(peer.Send({&byte, 1}));
    }
    const auto response = peer.Receive().value();
    EXPECT_EQ(std::tuple(response.type, response.packId, response.bytes.size()), std::tuple(0x1002, 9, 113u));

    ASSERT_TRUE(peer.Send(Heartbeat(DecoderId(5), sim::DECODER_UNREGISTER)));
    EXPECT_TRUE(peer.IsDroppedSilently());
    ASSERT_THAT(Statuses(2), ElementsAre(Pair(34567890, 1), Pair(34567890, 0)));
    const HARD_DECODE_INFO info = DecoderReports()[0];
    EXPECT_EQ(info.pszDecoderID, id);
    EXPECT_EQ(info.pszDecoderName, std::string(32, 'N'));
    EXPECT_STREQ(info.pszDecoderIP, "127.0.0.1");
    EXPECT_EQ(std::tuple(+info.ulDecoderType, +info.ulChannelNum, +info.stChannelInfo[15].lChannelID),
              std::tuple(0x31u, 16u, 16));
    EXPECT_STREQ(info.stChannelInfo[15].pszChannelName, "Monitor");
}

TEST_F(DecoderServer, DropsWhoeverBreaksTheProtocolWithoutAReply) {
    BootWall();
    const CRawPeer decoder = Decoder(1);
    const std::string id = DecoderId(2);
    const auto head = [](uint32_t length) { return sim::CWriter().Be32(0x10001).Be32(length).Zeros(20).Take(); };
    const std::pair<const char*, sim::Bytes> cases[] = {
        {"noise", sim::Bytes(100, 0xA5)},
        {"too short", head(27)},
        {"too long", head(16385)},
        {"wrong key", Registration({.id = id, .key = "abd"})},
        {"short ID", Registration({id.substr(1)})},
        {"no name", Registration({.id = id, .name = ""})},
        {"no channel name", Registration({.id = id, .channelName = ""})},
        {"17 channels", Registration({.id = id, .channels = 17})},
        {"no body", sim::DecoderPacket(sim::DECODER_HEARTBEAT, 1, {}, KEY)},
        {"a response to nothing", Response(sim::DECODER_INIT, 1, 0)},
        {"another's unregistration", Heartbeat(DecoderId(1), sim::DECODER_UNREGISTER)},
    };
    for (const auto& [fault, bytes] : cases) {
        const CRawPeer peer = Peer();
        peer.Send(bytes);
        EXPECT_TRUE(peer.IsDroppedSilently()) << fault;
    }
    EXPECT_TRUE(decoder.Ping());
    EXPECT_THAT(Statuses(1), ElementsAre(Pair(1, 1)));

    decoder.Send(Registration({id}));
    EXPECT_TRUE(decoder.IsDroppedSilently()) << "a second ID on one connection";
    Decoder(1);
    EXPECT_THAT(Statuses(4), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1), Pair(1, 0)));
}

TEST_F(DecoderServer, OnlyTheDecoderThatWasAskedCanAnswerAndNobodyCanDelayIt) {
    BootWall();
    const CRawPeer decoder = Decoder(1);
    const CRawPeer trickler = Peer();
    ASSERT_TRUE(trickler.Send(sim::ByteView(Heartbeat(DecoderId(9))).first(30)));

    auto result = Ask(1);
    const sim::DecoderMessage request = decoder.Receive().value();
    const CRawPeer rival = Decoder(2), stranger = Peer();
    rival.Send(Response(request.type, request.packId, 0x111));
    stranger.Send(Response(request.type, request.packId, 0x222, "abd"));
    EXPECT_TRUE(rival.IsDroppedSilently());
    EXPECT_TRUE(stranger.IsDroppedSilently());

    decoder.Send(Response(request.type, request.packId, 0x333));
    EXPECT_EQ(result.get(), 0x333u);
    EXPECT_TRUE(decoder.Ping());
}

TEST_F(DecoderServer, ABadResponseFailsTheRequest) {
    BootWall();
    EXPECT_EQ(Ask(1).get(), 0xC002u);
    const struct {
        const char* fault;
        std::function<sim::Bytes(const sim::DecoderMessage&)> response;
        uint32_t result;
    } cases[] = {
        {"wrong key", [](auto& request) { return Response(request.type, request.packId, 0, "abd"); }, 0xC003},
        {"wrong type", [](auto& request) { return Response(sim::DECODER_STOP, request.packId, 0); }, 0xC003},
        {"wrong number", [](auto& request) { return Response(request.type, request.packId + 1, 0); }, 0xC003},
        {"no body", [](auto& request) { return sim::DecoderPacket(0x1007, request.packId, {}, KEY); }, 0xFFFFFFFF},
    };
    for (const auto& [fault, response, code] : cases) {
        const CRawPeer decoder = Decoder(1);
        auto result = Ask(1);
        decoder.Send(response(decoder.Receive().value()));
        EXPECT_EQ(result.get(), code) << fault;
        EXPECT_EQ(decoder.Ping(), code != 0xC003) << fault;
    }
}

TEST_F(DecoderServer, SilenceFailsTheRequestButOnlyALateResponseDropsTheDecoder) {
    m_limits.ulResponseMs = 2;
    BootWall();
    const CRawPeer decoder = Decoder(1);
    for (size_t i = 0; i < 2 * CRDAPacketMgr::MAX_PACKETS; ++i) ASSERT_EQ(Ask(1).get(), 0xC003u);
    EXPECT_THAT(Statuses(1), ElementsAre(Pair(1, 1)));

    const sim::DecoderMessage request = decoder.Receive().value();
    decoder.Send(Response(request.type, request.packId, 0));
    EXPECT_THAT(Statuses(2), ElementsAre(Pair(1, 1), Pair(1, 0)));
}

TEST_F(DecoderServer, DropsPeersThatNeverRegisterOrStopInsideAMessage) {
    m_limits.ulRegisterScales = 200;
    m_limits.ulIdleScales = 20;
    BootWall();
    const CRawPeer decoder = Decoder(1), stalled = Decoder(2), silent = Peer(), trickler = Peer();
    stalled.Send(sim::ByteView(Heartbeat(DecoderId(2))).first(28));

    const sim::Bytes endless = sim::DecoderPacket(9, 1, sim::Bytes(16000), KEY);
    size_t sent = 0;
    EXPECT_TRUE(Eventually([&] { return !trickler.Send({&endless.at(sent++), 1}); }));
    EXPECT_TRUE(silent.IsDroppedSilently());
    EXPECT_TRUE(stalled.IsDroppedSilently());
    EXPECT_TRUE(decoder.Ping()) << "silence between messages is no fault";
}

TEST_F(DecoderServer, APeerThatNeverReadsIsDroppedAndHoldsNobodyUp) {
    BootWall();
    const CRawPeer decoder = Decoder(1), deaf = Decoder(2);
    sim::CWriter burst;
    for (int i = 0; i < 1000; ++i) burst.Raw(Heartbeat(DecoderId(2)));
    std::jthread flood([&] {
        while (deaf.Send(burst)) continue;
    });
    EXPECT_TRUE(Eventually([&] { return decoder.Ping() && DecoderReports().size() == 3; }, std::chrono::seconds(150)));
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(2, 1), Pair(2, 0)));
}

TEST_F(DecoderServer, ASilentDecoderGoesAtTheFourthCheckWhoeverElseUsesItsID) {
    m_limits.ulHeartBeatScales = 30;
    const fs::path log = StartLog(LOG_LEVEL_WARNING);
    BootWall();
    const CRawPeer silent = Decoder(1), lively = Decoder(2);
    std::jthread answering([&] {
        while (const auto request = lively.Receive()) lively.Send(Heartbeat(DecoderId(1), 0x1001, request->packId));
    });
    int requests = 0;
    while (const auto request = silent.Receive()) {
        EXPECT_EQ(request->type, sim::DECODER_HEARTBEAT);
        ASSERT_LE(++requests, 3);
    }
    EXPECT_EQ(requests, 3);
    const CRawPeer successor = Decoder(3);
    for (int check = 0; check < 2; ++check) EXPECT_TRUE(successor.Receive());
    EXPECT_THAT(Statuses(4), ElementsAre(Pair(1, 1), Pair(2, 1), Pair(1, 0), Pair(3, 1)));
    m_pStreamMgr->Exit();
    StopLogModule();
    EXPECT_THAT(FileContent(log), testing::ContainsRegex("connect timeout\\(15s\\) or heartbeat timeout, release "
                                                         "DecoderConnHandle 0x[0-9a-f]+, IP 127.0.0.1.*\n.*"
                                                         "RemoteDecoderDisConnect, pDecoderConnHandle\\(0x[0-9a-f]+\\) "
                                                         "pszDecoderID\\(" +
                                                         DecoderId(1) + "\\)"));
}

TEST_F(DecoderServer, AnIDThatIsHeldGoesToANewcomerOnlyWhenItsHolderCannotAnswer) {
    m_limits.ulClaimScales = 50;
    BootWall();
    const CRawPeer holder = Decoder(1);
    const CRawPeer rival = Peer();
    ASSERT_TRUE(rival.Send(Registration({DecoderId(1)})));
    const sim::DecoderMessage question = holder.Receive().value();
    ASSERT_EQ(std::tuple(question.type, question.bytes[1]), std::tuple(sim::DECODER_HEARTBEAT, uint8_t{1}));
    ASSERT_TRUE(holder.Send(Heartbeat(DecoderId(1), 0x1001, question.packId)));
    EXPECT_TRUE(rival.IsDroppedSilently()) << "a holder that answers keeps its ID";
    EXPECT_TRUE(holder.Ping());

    // As the decoder itself, rebooted before its old link was seen to end.
    const CRawPeer rebooted = Peer();
    ASSERT_TRUE(rebooted.Send(Registration({DecoderId(1)})));
    ASSERT_EQ(holder.Receive().value().type, sim::DECODER_HEARTBEAT);
    // Neither an answer used before nor a heartbeat of the holder's own answers the question.
    ASSERT_TRUE(holder.Send(Heartbeat(DecoderId(1), 0x1001, question.packId)));
    ASSERT_TRUE(holder.Ping(DecoderId(1)));
    EXPECT_TRUE(holder.IsDroppedSilently());
    EXPECT_EQ(rebooted.Receive().value().type, sim::DECODER_REGISTER | sim::DECODER_RESPONSE);
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1)));
}

TEST_F(DecoderServer, WhoReplaysACapturedSessionHoldsTheIDOnlyWhileTheDecoderIsAway) {
    m_limits.ulHeartBeatScales = 30;
    m_limits.ulClaimScales = 20;
    BootWall();
    // What someone who listened to the decoder's link has seen.
    const sim::Bytes registration = Registration({DecoderId(1)}), heartbeat = Heartbeat(DecoderId(1));
    sim::Bytes answer;
    {
        const CRawPeer decoder = Peer();
        ASSERT_TRUE(decoder.Send(registration) && decoder.Receive());
        answer = Heartbeat(DecoderId(1), 0x1001, decoder.Receive().value().packId);
        ASSERT_TRUE(decoder.Send(answer));
    }
    ASSERT_THAT(Statuses(2), ElementsAre(Pair(1, 1), Pair(1, 0)));
    const auto replaying = [&](const CRawPeer& impostor) {
        int checks = 0;
        while (const auto message = impostor.Receive()) {
            // Also the answers to its registration and to its heartbeats.
            if (message->type != sim::DECODER_HEARTBEAT) continue;
            ++checks;
            impostor.Send(heartbeat);
            impostor.Send(answer);
        }
        return checks;
    };

    {
        const CRawPeer impostor = Peer();
        ASSERT_TRUE(impostor.Send(registration));
        EXPECT_EQ(replaying(impostor), 3) << "the fourth check drops it";
    }
    ASSERT_THAT(Statuses(4), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1), Pair(1, 0)));

    const CRawPeer impostor = Peer();
    ASSERT_TRUE(impostor.Send(registration));
    ASSERT_EQ(Statuses(5).back(), std::pair(1, 1u));
    auto replayed = std::async(std::launch::async, replaying, std::cref(impostor));
    const CRawPeer decoder = Peer();
    const auto dialled = std::chrono::steady_clock::now();
    ASSERT_TRUE(decoder.Register(DecoderId(1)));
    EXPECT_LT(std::chrono::steady_clock::now() - dialled, std::chrono::seconds(2));
    EXPECT_GE(replayed.get(), 1) << "it was asked, and replayed";
    EXPECT_THAT(Statuses(7),
                ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1), Pair(1, 0), Pair(1, 1), Pair(1, 0), Pair(1, 1)));
    EXPECT_TRUE(decoder.Ping());
}

TEST_F(DecoderServer, PeersThatHoldEveryPlaceWithoutRegisteringGiveWayToADecoder) {
    BootWall();
    const CRawPeer registered = Decoder(1);
    std::list<CRawPeer> idle;
    for (size_t i = 1; i < MAX_REMOTE_DECODERS; ++i) EXPECT_TRUE(idle.emplace_back(m_listenPort).Ping());

    const CRawPeer decoder = Decoder(2);
    EXPECT_TRUE(idle.front().IsDroppedSilently());
    EXPECT_TRUE(registered.Ping() && idle.back().Ping());
    idle.pop_front();
    EXPECT_TRUE(idle.emplace_back(m_listenPort).Ping());
    EXPECT_TRUE(idle.front().IsDroppedSilently());
    EXPECT_THAT(Statuses(2), ElementsAre(Pair(1, 1), Pair(2, 1)));
}

TEST_F(DecoderServer, HasRoomForSixtyFourHoweverManyHaveBeenDropped) {
    BootWall();
    for (int i = 0; i < 100; ++i) {
        // Closing with answers unread resets the connection under the server's next send.
        sim::CWriter burst;
        Decoder(1000 + i).Send(
            burst.Raw(Heartbeat(DecoderId(1))).Raw(Heartbeat(DecoderId(1))).Raw(Heartbeat(DecoderId(1))));
    }
    ASSERT_EQ(Statuses(200).size(), 200u);

    std::list<CRawPeer> decoders;
    for (int number = 1; number <= 64; ++number) decoders.push_back(Decoder(number));
    EXPECT_TRUE(Peer().IsDroppedSilently());
    decoders.pop_front();
    ASSERT_EQ(Statuses(265).back(), std::pair(1, 0u));
    decoders.push_back(Decoder(65));

    // Exit closes what is its own, in whatever state, and leaves the shared connection manager running.
    decoders.front().Send(sim::Bytes(5));
    ASSERT_EQ(Statuses(266).size(), 266u);
    m_pStreamMgr->Exit();
    for (const CRawPeer& decoder : decoders) EXPECT_TRUE(decoder.IsDroppedSilently());
    EXPECT_EQ(DecoderReports().size(), 266u);
    ASSERT_EQ(Boot(TV_WALL), 0u);
    Decoder(1);
}

}  // namespace

namespace {

/// The connection layer's lines, into the log as the control bus puts them there.
class CConnLines : public IConnMgrLog {
    void writeLog(uint32_t, int32_t level, const char* text, uint32_t length) override {
        LOG_AT(level, "%.*s", static_cast<int>(length), text);
    }
};

uint64_t FolderSize(const fs::path& folder) {
    uint64_t size = 0;
    for (const auto& entry : fs::directory_iterator(folder)) size += entry.file_size();
    return size;
}

/// Enough for each kind to have filled any queue of the server many times over.
constexpr size_t CHURNED = 3000;
/// On a loaded machine the newcomer's own thread may lose the race more than a few times.
constexpr int REGISTRATION_TRIES = 20;

TEST_F(DecoderServer, StrangersDeafenNoDecoderKeepNoneFromRegisteringAndFillNoDisk) {
    constexpr uint32_t LOG_KILOBYTES = 100, LOG_FILES = 2;
    SetLogMaxSize(LOG_KILOBYTES);
    SetLogKeepFiles(LOG_FILES);
    const fs::path log = StartLog(LOG_LEVEL_WARNING);
    // The server's threads may log until the fixture has stopped them, after a failed assertion too.
    static CConnLines connLines;
    m_connMgr.setConnMgrLog(&connLines);
    const std::unique_ptr<CConnMgr, void (*)(CConnMgr*)> quiet(
        &m_connMgr, [](CConnMgr* pConnMgr) { pConnMgr->setConnMgrLog(nullptr); });
    BootWall();

    std::list<CRawPeer> decoders;
    decoders.push_back(Decoder(1));
    {
        const CStrangers noise(m_listenPort, CStrangers::NOISE, 150), stalled(m_listenPort, CStrangers::STALLED, 100),
            idle(m_listenPort, CStrangers::IDLE, 150);
        const auto churned = [&] {
            return noise.Dropped() > CHURNED && stalled.Dropped() > CHURNED && idle.Dropped() > CHURNED;
        };
        EXPECT_TRUE(Eventually(churned, std::chrono::seconds(120)));
        // A newcomer whose registration arrives later than the strangers take to turn all places over loses its
        // place, so it dials again, as a decoder does.
        for (int number = 2; number <= 6; ++number) {
            auto decoder = Persistent(number, REGISTRATION_TRIES);
            ASSERT_TRUE(decoder) << "decoder " << number;
            decoders.push_back(std::move(*decoder));
            EXPECT_TRUE(Answers(decoders.front(), 1)) << "while decoder " << number << " registers";
        }
        EXPECT_TRUE(Answers(decoders.back(), 6));
    }
    int number = 0;
    for (const CRawPeer& decoder : decoders) EXPECT_TRUE(Answers(decoder, ++number)) << "after the attack";
    decoders.push_back(Decoder(7));
    EXPECT_TRUE(Answers(decoders.back(), 7));
    EXPECT_EQ(DecoderReports().size(), 7u) << "nobody was dropped";

    m_connMgr.setConnMgrLog(nullptr);
    StopLogModule();
    EXPECT_LE(std::distance(fs::directory_iterator(log.parent_path()), {}), LOG_FILES + 1);
    EXPECT_LT(FolderSize(log.parent_path()), (LOG_FILES + 1) * LOG_KILOBYTES * 1024 + (1 << 20));
    EXPECT_THAT(FileContent(log), testing::ContainsRegex(R"(\.\.\. repeated [0-9,]+ times)"));
}

TEST_F(DecoderServer, StrangersWhoTrickleARegistrationKeepNoDecoderOut) {
    constexpr int LOITERERS = 100;
    BootWall();
    std::optional<CRawPeer> returning = Decoder(1);
    std::list<CRawPeer> decoders;
    {
        const CStrangers loiterers(m_listenPort, CStrangers::TRICKLING, LOITERERS);
        EXPECT_TRUE(Eventually([&] { return loiterers.Dropped() > CHURNED; }, std::chrono::seconds(120)));
        returning.reset();  // its link drops, and it dials again
        for (int number = 1; number <= 4; ++number) {
            int dials = 0;
            auto decoder = Persistent(number, REGISTRATION_TRIES, &dials);
            ASSERT_TRUE(decoder) << "decoder " << number;
            decoders.push_back(std::move(*decoder));
            std::cout << "decoder " << number << " registered at dial " << dials << '\n';
        }
        int number = 0;
        for (const CRawPeer& decoder : decoders) EXPECT_TRUE(Answers(decoder, ++number)) << "during the attack";
    }
    EXPECT_THAT(Statuses(6), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1), Pair(2, 1), Pair(3, 1), Pair(4, 1)));
}

TEST_F(DecoderServer, AStrangerWritesFewLinesHoweverOftenItReplaysARegistration) {
    constexpr int REPLAYS = 300;
    const fs::path log = StartLog(LOG_LEVEL_DEBUG);
    BootWall();
    const sim::CRemoteDecoder holder({.port = m_listenPort, .id = DecoderId(1)});
    ASSERT_TRUE(Eventually([&] { return holder.Registered(); }));
    const sim::Bytes replay = Registration({DecoderId(1)});
    for (int i = 0; i < REPLAYS; ++i) {
        const CRawPeer peer = Peer();
        ASSERT_TRUE(peer.Send(replay));
        ASSERT_TRUE(peer.IsDroppedSilently());
    }
    EXPECT_TRUE(holder.Registered());
    m_pStreamMgr->Exit();
    StopLogModule();
    const std::string text = FileContent(log);
    const auto count = [&](const std::string& pattern) {
        const std::regex expression(pattern);
        return std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator());
    };
    EXPECT_THAT(count("has already existed"), testing::AllOf(testing::Gt(0), testing::Lt(REPLAYS / 10)));
    // The seventh row of a dump: only registrations are as long.
    EXPECT_THAT(count("]    +96:  "), testing::AllOf(testing::Gt(0), testing::Lt(REPLAYS / 10)));
    // A dump leaves the header out: its authenticator would let a reader of the log search for the key.
    std::string authenticator;
    for (const uint8_t byte : sim::ByteView(replay).subspan(8, 16)) authenticator += Format("%.2X ", byte);
    EXPECT_EQ(text.find(authenticator.substr(0, 24)), std::string::npos);
}

TEST_F(DecoderServer, AHeartbeatCheckIsToldBeforeItIsQueuedAlsoWhenTheQueueRefusesIt) {
    m_limits.ulHeartBeatScales = 1;
    const fs::path log = StartLog(LOG_LEVEL_INFO);
    std::promise<void> released;
    std::atomic<bool> holding = false;
    m_onDecoderReport = [&holding, busy = released.get_future().share()] {
        if (holding) busy.wait();
    };
    BootWall();
    holding = true;
    const CRawPeer held = Decoder(1);  // its report holds the event thread up, and the checks pile up
    const std::string refused = "CCheckHeartBeatTrigger::onTrigger, pushBackEv fail, Event(0x";
    EXPECT_TRUE(Eventually([&] { return FileContent(log).find(refused) != std::string::npos; }));
    released.set_value();
    m_pStreamMgr->Exit();
    StopLogModule();

    const std::string text = FileContent(log);
    const size_t at = text.find(refused);
    ASSERT_NE(at, std::string::npos);
    const std::string number = text.substr(at + refused.size(), text.find(')', at) - at - refused.size());
    const size_t told = text.find("put check heartbeat event(0x" + number + ", type 0) to event quene sucess");
    EXPECT_LT(told, at) << "event " << number;
}

TEST_F(DecoderServer, NoFloodWhileTheEventThreadIsBusyLeavesADecoderUnread) {
    std::promise<void> released;
    std::atomic<bool> holding = false;
    m_onDecoderReport = [&holding, busy = released.get_future().share()] {
        if (holding) busy.wait();
    };
    BootWall();
    const CRawPeer decoder = Decoder(1);
    ASSERT_TRUE(decoder.Ping());
    holding = true;
    const CRawPeer held = Decoder(2);  // its report holds the event thread up
    {
        const CStrangers noise(m_listenPort, CStrangers::NOISE, 50), idle(m_listenPort, CStrangers::IDLE, 100);
        EXPECT_TRUE(Eventually([&] { return noise.Dropped() > CHURNED && idle.Dropped() > CHURNED; },
                               std::chrono::seconds(120)));
        ASSERT_TRUE(decoder.Send(Heartbeat(DecoderId(1))));
        released.set_value();
        EXPECT_TRUE(decoder.Receive()) << "the heartbeat that came in the flood";
    }
    EXPECT_TRUE(Answers(decoder, 1));
    EXPECT_TRUE(Answers(held, 2));
    EXPECT_TRUE(Decoder(3).Ping());
}

}  // namespace
