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

// Plays decoders and strangers against the listening port with raw peers. A test sets m_limits
// first, then boots the wall, and reads the outcome from the reports and, where it started one,
// the log.
class DecoderServer : public CRoutingRig {
protected:
    CRawPeer Peer() const { return CRawPeer(m_listenPort); }

    // Completes the whole handshake, including the answer to the heartbeat that proves the key. A
    // failed registration is reported, but the peer is returned all the same.
    CRawPeer Decoder(int number) const {
        CRawPeer peer = Peer();
        EXPECT_TRUE(peer.Register(DecoderId(number)));
        return peer;
    }

    /// Once held, a decoder's report waits in the event thread, and all that comes behind it waits too, until
    /// Release. The manager must have exited before the hold goes.
    class CReportHold {
    public:
        // The hook keeps a pointer to this object, hence the rule about its lifetime. Reports that
        // come before Hold pass freely.
        explicit CReportHold(std::function<void()>& hook) {
            hook = [this] {
                if (m_holding) m_busy.wait();
            };
        }
        void Hold() { m_holding = true; }
        // May be called once, since a promise takes one value. From then on the wait returns at
        // once, for later reports too.
        void Release() { m_released.set_value(); }

    private:
        // Must stay in front of m_busy, which is made from it.
        std::promise<void> m_released;
        std::shared_future<void> m_busy = m_released.get_future().share();
        // Set by the test and read by the event thread.
        std::atomic<bool> m_holding = false;
    };

    /// Registers without waiting to see the registration handled, while the event thread may be held up.
    static void Proves(const CRawPeer& peer, int number) {
        const auto proof = peer.BeginRegistration(Registration({DecoderId(number)}));
        // 0x1001 is the response to a heartbeat. It must repeat the number of the server's
        // question, for that is what proves the registration.
        ASSERT_TRUE(proof && peer.Send(Heartbeat(DecoderId(number), 0x1001, proof->packId)));
    }

    /// Each reported decoder's number and status, once there are `count` reports.
    std::vector<std::pair<int, uint32_t>> Statuses(size_t count) const {
        EXPECT_TRUE(Eventually([&] { return DecoderReports().size() >= count; }));
        std::vector<std::pair<int, uint32_t>> statuses;
        // Skips 12 of the 20 digits, so 12345678901234567890 is reported as 34567890. The unary
        // plus passes the status as a value, so that no reference is bound to the field itself.
        for (const auto& info : DecoderReports())
            statuses.emplace_back(std::stoi(info.pszDecoderID + 12), +info.ulDecoderStatus);
        return statuses;
    }

    /// A decoder that dials again when it is closed unanswered, at most `tries` times; `pDials` counts them.
    std::optional<CRawPeer> Persistent(int number, int tries, int* pDials = nullptr) const {
        for (int i = 0; i < tries; ++i) {
            // Adds to the caller's count and does not reset it.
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
    // Also runs when a failed assertion has ended the test early, and after tests that have
    // stopped the log themselves or never started it.
    ~DecoderServer() override { StopLogModule(); }

    /// Whether a request to the decoder gets the answer that the decoder gives.
    bool Answers(const CRawPeer& decoder, int number) {
        // The call blocks until the decoder answers, so it has to run beside the test. If no
        // request arrives, the future still waits for the call to end before this method returns.
        auto result = Ask(number);
        const auto request = decoder.Receive();
        return request && decoder.Send(Response(request->type, request->packId, 0x333)) && result.get() == 0x333;
    }

    /// A volume request to the decoder, on its way.
    std::future<uint32_t> Ask(int number) {
        auto& business = Business(BUSINESS_TYPE_RD_REAL_VIDEO);
        SetField(business.m_pszDecoderID, DecoderId(number));
        // The future of std::async waits in its destructor, so the call cannot outlive the future
        // that the caller holds.
        return std::async(std::launch::async, [&] { return Call(&IStreamMgr::SetVolume, business, 50); });
    }
};

TEST_F(DecoderServer, RegistersAnswersHeartbeatsAndUnregisters) {
    BootWall();
    const CRawPeer peer = Peer();
    const std::string id = "12345678901234567890";
    // One byte at a time: the server must put the message together from any number of reads.
    for (const uint8_t byte : Registration({.id = id, .name = std::string(32, 'N'), .channels = 16})) {
        ASSERT_TRUE(peer.Send({&byte, 1}));
    }
    const auto response = peer.Receive().value();
    EXPECT_EQ(std::tuple(response.type, response.packId, response.bytes.size()), std::tuple(0x1002, 9, 113u));
    // The registration is not complete yet. The server asks a heartbeat first, and its answer must
    // carry the same number.
    const auto question = peer.Receive().value();
    ASSERT_EQ(question.type, sim::DECODER_HEARTBEAT);
    ASSERT_TRUE(peer.Send(Heartbeat(id, 0x1001, question.packId)));

    ASSERT_TRUE(peer.Send(Heartbeat(id)));
    const sim::Bytes reply = peer.Receive().value().bytes;
    // Compares the 28 bytes of the header only; the length in it, 0x34, counts the whole message
    // of 52 bytes.
    EXPECT_EQ(sim::Bytes(reply.begin(), reply.begin() + 28),
              Hex("0002 0007 00000034 1B026642211D4B0CF32C1B0B022DF993 01 01 1001"));
    // Types that nobody handles are read whole and ignored, and a heartbeat response is not answered.
    sim::CWriter burst;
    // The first message has 16384 bytes, 28 of them header, the largest size accepted. Both are
    // made with a wrong key and must still be passed over without a drop.
    burst.Raw(sim::DecoderPacket(9, 1, sim::Bytes(16384 - 28), "wrong")).Raw(sim::DecoderPacket(3, 1, {}, "wrong"));
    burst.Raw(Heartbeat(id, 0x1001));
    ASSERT_TRUE(peer.Send(burst));
    // The server reads in order, so an answered ping shows that it got past the burst with the
    // link intact.
    EXPECT_TRUE(peer.Ping());

    // The message names decoder 5, yet the report below is for the decoder registered on this
    // link: the connection decides, not the ID in the message.
    ASSERT_TRUE(peer.Send(Heartbeat(DecoderId(5), sim::DECODER_UNREGISTER)));
    EXPECT_TRUE(peer.IsDroppedSilently());
    ASSERT_THAT(Statuses(2), ElementsAre(Pair(34567890, 1), Pair(34567890, 0)));
    const HARD_DECODE_INFO info = DecoderReports()[0];
    EXPECT_EQ(info.pszDecoderID, id);
    EXPECT_EQ(info.pszDecoderName, std::string(32, 'N'));
    EXPECT_STREQ(info.pszDecoderIP, "127.0.0.1");
    // Index 15 is the last of the 16 channels, so the whole list has come through.
    EXPECT_EQ(std::tuple(+info.ulDecoderType, +info.ulChannelNum, +info.stChannelInfo[15].lChannelID),
              std::tuple(0x31u, 16u, 16));
    EXPECT_STREQ(info.stChannelInfo[15].pszChannelName, "Monitor");
}

TEST_F(DecoderServer, AnswersNoHeartbeatForAPeerThatHasNotRegistered) {
    BootWall();
    // Answers for every number, gathered before a decoder's registration is proven, would prove it.
    const CRawPeer peer = Peer();
    ASSERT_TRUE(peer.Send(Heartbeat(DecoderId(1))));
    ASSERT_TRUE(peer.Send(Registration({DecoderId(1)})));
    const auto first = peer.Receive().value();
    // Had the heartbeat been answered, that reply would have come before the response to the
    // registration.
    EXPECT_EQ(first.type, sim::DECODER_REGISTER | sim::DECODER_RESPONSE);
}

TEST_F(DecoderServer, DropsWhoeverBreaksTheProtocolWithoutAReply) {
    BootWall();
    const CRawPeer decoder = Decoder(1);
    const std::string id = DecoderId(2);
    const auto head = [](uint32_t length) { return sim::CWriter().Be32(0x10001).Be32(length).Zeros(20).Take(); };
    // Each case has a connection of its own and one fault. The lengths 27 and 16385 lie just
    // outside the accepted range of 28 to 16384.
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
    // Neither the faults nor the stranger's attempt to unregister decoder 1 may touch its link.
    EXPECT_TRUE(decoder.Ping());
    EXPECT_THAT(Statuses(1), ElementsAre(Pair(1, 1)));

    decoder.Send(Registration({id}));
    EXPECT_TRUE(decoder.IsDroppedSilently()) << "a second ID on one connection";
    // Registers and closes at once, which gives the last two of the four reports. The ID must
    // therefore be free again after the drop.
    Decoder(1);
    EXPECT_THAT(Statuses(4), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1), Pair(1, 0)));
}

TEST_F(DecoderServer, OnlyTheDecoderThatWasAskedCanAnswerAndNobodyCanDelayIt) {
    BootWall();
    const CRawPeer decoder = Decoder(1);
    const CRawPeer trickler = Peer();
    // 30 bytes are the header and two bytes of the body. The rest does not come, and the server
    // must not wait for it at the expense of others.
    ASSERT_TRUE(trickler.Send(sim::ByteView(Heartbeat(DecoderId(9))).first(30)));

    auto result = Ask(1);
    const sim::DecoderMessage request = decoder.Receive().value();
    const CRawPeer rival = Decoder(2), stranger = Peer();
    // The rival has the key and the right number but is not the decoder that was asked; the
    // stranger lacks the key. Both lose their links, and the request goes on waiting.
    rival.Send(Response(request.type, request.packId, 0x111));
    stranger.Send(Response(request.type, request.packId, 0x222, "abd"));
    EXPECT_TRUE(rival.IsDroppedSilently());
    EXPECT_TRUE(stranger.IsDroppedSilently());

    decoder.Send(Response(request.type, request.packId, 0x333));
    EXPECT_EQ(result.get(), 0x333u);
    EXPECT_TRUE(decoder.Ping());
}

TEST_F(DecoderServer, ABadResponseFailsTheRequest) {
    m_limits.ulResponseMs = 300;
    BootWall();
    // With no such decoder connected the request fails with 0xC002; 0xC003 is for a decoder that
    // gave no valid answer.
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
        // Registers anew for each case, because most of the cases cost the decoder its link.
        const CRawPeer decoder = Decoder(1);
        auto result = Ask(1);
        decoder.Send(response(decoder.Receive().value()));
        EXPECT_EQ(result.get(), code) << fault;
        // A response that does not fit the request drops the decoder. One that fits but has no
        // body only fails the request, and the link stays.
        EXPECT_EQ(decoder.Ping(), code != 0xC003) << fault;
    }
}

TEST_F(DecoderServer, SilenceFailsTheRequestButOnlyALateResponseDropsTheDecoder) {
    m_limits.ulResponseMs = 50;  // a registration's heartbeat is answered in that time too
    BootWall();
    const CRawPeer decoder = Decoder(1);
    // Twice as many requests as there are places for packets: if a timed-out request kept its
    // place, the later ones would fail with another code.
    for (size_t i = 0; i < 2 * CRDAPacketMgr::MAX_PACKETS; ++i) ASSERT_EQ(Ask(1).get(), 0xC003u);
    EXPECT_THAT(Statuses(1), ElementsAre(Pair(1, 1)));

    // The first request has long timed out, so the answer to it matches nothing and ends the link.
    const sim::DecoderMessage request = decoder.Receive().value();
    decoder.Send(Response(request.type, request.packId, 0));
    EXPECT_THAT(Statuses(2), ElementsAre(Pair(1, 1), Pair(1, 0)));
}

TEST_F(DecoderServer, DropsPeersThatNeverRegisterOrStopInsideAMessage) {
    m_limits.ulRegisterScales = 200;
    m_limits.ulIdleScales = 20;
    BootWall();
    const CRawPeer decoder = Decoder(1), stalled = Decoder(2), silent = Peer(), trickler = Peer();
    // Just the 28 bytes of the header, so the registered decoder stops inside a message.
    stalled.Send(sim::ByteView(Heartbeat(DecoderId(2))).first(28));

    // 16028 bytes, sent singly below. This peer keeps sending and yet must be dropped; if the
    // server took every byte, at() would throw and end the test.
    const sim::Bytes endless = sim::DecoderPacket(9, 1, sim::Bytes(16000), KEY);
    size_t sent = 0;
    EXPECT_TRUE(Eventually([&] { return !trickler.Send({&endless.at(sent++), 1}); }));
    EXPECT_TRUE(silent.IsDroppedSilently());
    EXPECT_TRUE(stalled.IsDroppedSilently());
    EXPECT_TRUE(decoder.Ping()) << "silence between messages is no fault";
}

TEST_F(DecoderServer, APeerThatNeverReadsIsDroppedAndHoldsNobodyUp) {
    BootWall();
    // Registered, but it does not read the answers to its heartbeats, so they pile up on the
    // server's side.
    const CRawPeer decoder = Decoder(1), deaf = Decoder(2);
    sim::CWriter burst;
    for (int i = 0; i < 1000; ++i) burst.Raw(Heartbeat(DecoderId(2)));
    // Ends when the server closes the link and Send fails. Declared after the peer and the burst,
    // so it is joined before they are destroyed.
    std::jthread flood([&] {
        while (deaf.Send(burst)) continue;
    });
    // Decoder 1 is pinged on every try, so it has to be served while the flood runs. The third
    // report is the drop of the deaf one.
    EXPECT_TRUE(Eventually([&] { return decoder.Ping() && DecoderReports().size() == 3; }, std::chrono::seconds(150)));
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(2, 1), Pair(2, 0)));
}

TEST_F(DecoderServer, ASilentDecoderGoesAtTheFourthCheckWhoeverElseUsesItsID) {
    m_limits.ulHeartBeatScales = 30;
    const fs::path log = StartLog(LOG_LEVEL_WARNING);
    BootWall();
    const CRawPeer silent = Decoder(1), lively = Decoder(2);
    // Answers its own checks under the ID of decoder 1. That must keep the lively link and do
    // nothing for the silent one.
    std::jthread answering([&] {
        while (const auto request = lively.Receive()) lively.Send(Heartbeat(DecoderId(1), 0x1001, request->packId));
    });
    int requests = 0;
    // Ends when the server closes the link. Three checks go unanswered, and the fourth drops the
    // decoder instead of asking again.
    while (const auto request = silent.Receive()) {
        EXPECT_EQ(request->type, sim::DECODER_HEARTBEAT);
        ASSERT_LE(++requests, 3);
    }
    EXPECT_EQ(requests, 3);
    const CRawPeer successor = Decoder(3);
    // A new connection must start its count of missed checks at zero, so it lives through two of
    // them.
    for (int check = 0; check < 2; ++check) EXPECT_TRUE(successor.Receive());
    EXPECT_THAT(Statuses(4), ElementsAre(Pair(1, 1), Pair(2, 1), Pair(1, 0), Pair(3, 1)));
    // The manager stops before the log does, so that everything it writes reaches the file.
    m_pStreamMgr->Exit();
    StopLogModule();
    EXPECT_THAT(FileContent(log), testing::ContainsRegex("connect timeout\\(15s\\) or heartbeat timeout, release "
                                                         "DecoderConnHandle 0x[0-9a-f]+, IP 127.0.0.1.*\n.*"
                                                         "RemoteDecoderDisConnect, pDecoderConnHandle\\(0x[0-9a-f]+\\) "
                                                         "pszDecoderID\\(" +
                                                         DecoderId(1) + "\\)"));
}

TEST_F(DecoderServer, AnIDThatIsHeldGoesToANewcomerOnlyWhenItsHolderCannotAnswer) {
    m_limits.ulResponseMs = 500;
    BootWall();
    const CRawPeer holder = Decoder(1);
    // The newcomer has the key, and proves it; only then is the holder asked.
    const CRawPeer rival = Peer();
    const auto proof = rival.BeginRegistration(Registration({DecoderId(1)})).value();
    ASSERT_TRUE(rival.Send(Heartbeat(DecoderId(1), 0x1001, proof.packId)));
    const sim::DecoderMessage question = holder.Receive().value();
    // The holder is asked with a heartbeat of the server's own, and its answer must repeat the
    // number of that question.
    ASSERT_EQ(std::tuple(question.type, question.bytes[1]), std::tuple(sim::DECODER_HEARTBEAT, uint8_t{1}));
    ASSERT_TRUE(holder.Send(Heartbeat(DecoderId(1), 0x1001, question.packId)));
    EXPECT_TRUE(rival.IsDroppedSilently()) << "a holder that answers keeps its ID";
    EXPECT_TRUE(holder.Ping());

    // As the decoder itself, rebooted before its old link was seen to end.
    const CRawPeer rebooted = Peer();
    const auto again = rebooted.BeginRegistration(Registration({DecoderId(1)})).value();
    ASSERT_TRUE(rebooted.Send(Heartbeat(DecoderId(1), 0x1001, again.packId)));
    // Each claim to the ID brings a new question with a new number.
    ASSERT_EQ(holder.Receive().value().type, sim::DECODER_HEARTBEAT);
    // Neither an answer used before nor a heartbeat of the holder's own answers the question.
    ASSERT_TRUE(holder.Send(Heartbeat(DecoderId(1), 0x1001, question.packId)));
    // Its own heartbeats are still answered while the question is open, but they do not count as
    // the answer to it.
    ASSERT_TRUE(holder.Ping(DecoderId(1)));
    // The holder goes once ulResponseMs has passed without the right answer, and the newcomer
    // takes over the ID.
    EXPECT_TRUE(holder.IsDroppedSilently());
    EXPECT_TRUE(rebooted.Ping());
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1)));
}

TEST_F(DecoderServer, ALateProofStillTakesTheIDOfASilentHolder) {
    m_limits.ulRegisterScales = 100;  // shorter than proving and asking the holder
    m_limits.ulResponseMs = 1500;
    BootWall();
    const CRawPeer holder = Decoder(1);  // silent from now on
    const CRawPeer rebooted = Peer();
    const auto proof = rebooted.BeginRegistration(Registration({DecoderId(1)})).value();
    ASSERT_TRUE(rebooted.Send(Heartbeat(DecoderId(1), 0x1001, proof.packId)));
    // A peer that has given its proof must not fall to the time limit for registering while the
    // server waits for the holder.
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1)));
    EXPECT_TRUE(rebooted.Ping());
}

/// What someone who listened to a decoder's link has seen: the decoder has registered through the wire, been
/// asked for its volume, and gone.
struct RECORDING {
    // In this order: the registration, the heartbeat answer that proved it, the answer to the
    // volume request, and the server's volume request itself.
    sim::Bytes registration, answer, response, request;
};

class RecordedLink : public DecoderServer {
protected:
    RECORDING Record(int number) {
        // The decoder dials the wire and the wire dials the server. The decoder is declared
        // second, so its link ends while the wire still stands.
        const CRecordingWire wire(m_listenPort);
        const sim::CRemoteDecoder decoder({.port = wire.Port(), .id = DecoderId(number)});
        EXPECT_TRUE(Registers(DecoderId(number)));
        auto& business = Business(BUSINESS_TYPE_RD_REAL_VIDEO);
        SetField(business.m_pszDecoderID, DecoderId(number));
        Call(&IStreamMgr::SetVolume, business, 50);
        // The wire must have stored the answer before it is read below, or at(0) would throw.
        EXPECT_TRUE(Eventually([&] { return !wire.FromDecoder(sim::DECODER_VOLUME | sim::DECODER_RESPONSE).empty(); }));
        // The result is built before the decoder and the wire are destroyed. Their end then leaves
        // two reports, one for coming and one for going.
        return {wire.FromDecoder(sim::DECODER_REGISTER).at(0).bytes,
                wire.FromDecoder(sim::DECODER_HEARTBEAT | sim::DECODER_RESPONSE).at(0).bytes,
                wire.FromDecoder(sim::DECODER_VOLUME | sim::DECODER_RESPONSE).at(0).bytes,
                wire.FromClient(sim::DECODER_VOLUME).at(0).bytes};
    }

    /// An impostor that replays the registration, sends every heartbeat of ours back to us and returns whatever
    /// answer it gets as its own, for at most `limit` messages; how many of our heartbeats it reflected.
    int Reflect(const sim::Bytes& registration, int limit = 20) const {
        const CRawPeer impostor(m_listenPort, StrangerAddress(1).c_str());
        impostor.Send(registration);
        int reflected = 0;
        // The limit is needed because an answer that is sent back could bring another answer,
        // without end.
        for (int i = 0; i < limit; ++i) {
            const auto message = impostor.Receive();
            if (!message) break;
            sim::Bytes bytes = message->bytes;
            if (message->type == sim::DECODER_HEARTBEAT) ++reflected;
            if (message->type == sim::DECODER_HEARTBEAT || message->type == (sim::DECODER_HEARTBEAT | 0x1000)) {
                impostor.Send(bytes);
            }
        }
        return reflected;
    }
};

TEST_F(RecordedLink, AnImpostorThatReflectsOurHeartbeatsIsNeverTakenForTheDecoder) {
    m_limits.ulResponseMs = 300;
    BootWall();
    const RECORDING recorded = Record(1);
    ASSERT_THAT(Statuses(2), ElementsAre(Pair(1, 1), Pair(1, 0)));
    // The heartbeat comes back as a request and not as a response, so it proves nothing.
    EXPECT_EQ(Reflect(recorded.registration), 1) << "asked once, and closed when it could not answer";

    // Claims the ID again and again while the true decoder dials. The thread is asked to stop and
    // joined on every way out of the test, a failed assertion included.
    std::jthread impostor([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) Reflect(recorded.registration);
    });
    const auto decoder = Persistent(1, 3);
    ASSERT_TRUE(decoder) << "within three dials";
    impostor.request_stop();
    // Shows that requests for the ID reach the decoder and not the impostor.
    EXPECT_TRUE(Answers(*decoder, 1));
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1)));
}

TEST_F(RecordedLink, ReplayedRegistrationsKeepNoDecoderOutAndMakeNobodyAnswer) {
    BootWall();
    const RECORDING recorded = Record(1);
    std::atomic<int> replays = 0;
    std::jthread replaying([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            // Takes four addresses in turn, so that no limit on a single address can be what keeps
            // the replays harmless.
            const CRawPeer impostor(m_listenPort, StrangerAddress(replays % 4 + 1).c_str());
            impostor.Send(recorded.registration);
            ++replays;
        }
    });
    const auto decoder = Persistent(1, 3);
    ASSERT_TRUE(decoder) << "within three dials";
    const int before = replays;
    // Waits until more than 50 further replays have been sent since the decoder registered.
    ASSERT_TRUE(Eventually([&] { return replays > before + 50; }));
    // A question to the holder would have reached it before the answer to its ping.
    EXPECT_TRUE(decoder->Ping()) << "the holder of the ID was asked nothing";
    replaying.request_stop();
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1)));
}

TEST_F(RecordedLink, ADecoderSlowToAnswerLosesNoIDToAReplayedRegistration) {
    m_limits.ulResponseMs = 300;
    BootWall();
    const RECORDING recorded = Record(1);
    const CRawPeer decoder = Decoder(1);
    // It answers nothing while the impostor waits for its verdict.
    const CRawPeer impostor(m_listenPort, StrangerAddress(1).c_str());
    ASSERT_TRUE(impostor.Send(recorded.registration));
    std::vector<uint16_t> types;
    for (const auto& message : impostor.Drain()) types.push_back(message.type);
    // The impostor gets its response and the heartbeat it cannot answer, and then the link ends.
    EXPECT_THAT(types, ElementsAre(sim::DECODER_REGISTER | sim::DECODER_RESPONSE, sim::DECODER_HEARTBEAT));
    // The decoder would have found a question here if the impostor had got as far as contesting
    // the ID.
    EXPECT_TRUE(decoder.Ping());
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1)));
}

TEST_F(RecordedLink, PackIDsFollowNoOrderAndDifferFromRunToRun) {
    std::vector<uint16_t> firsts;
    for (int run = 0; run < 2; ++run) {
        // There is no manager before the first run; before the second the old one must give up the
        // port.
        if (m_pStreamMgr) m_pStreamMgr->Exit();
        BootWall();
        const CRawPeer decoder = Decoder(1);
        std::vector<uint16_t> numbers;
        for (int i = 0; i < 3; ++i) {
            auto result = Ask(1);
            const auto request = decoder.Receive().value();
            numbers.push_back(request.packId);
            decoder.Send(Response(request.type, request.packId, 0));
            ASSERT_EQ(result.get(), 0u);
        }
        // Fails only when both steps are exactly one. The cast makes 0 the successor of 65535, as
        // in the 16-bit numbers themselves.
        EXPECT_FALSE(numbers[1] == uint16_t(numbers[0] + 1) && numbers[2] == uint16_t(numbers[1] + 1));
        firsts.push_back(numbers[0]);
    }
    EXPECT_NE(firsts[0], firsts[1]) << "answers recorded once fit no later run";
}

TEST_F(DecoderServer, ARegistrationThatIsNotWholeInTimeIsDropped) {
    m_limits.ulRegisteringScales = 20;
    BootWall();
    const CRawPeer decoder = Decoder(1), slow = Peer();
    // 40 bytes are the header and the first 12 of the body, so the registration has begun but is
    // not whole.
    ASSERT_TRUE(slow.Send(sim::ByteView(Registration({DecoderId(2)})).first(40)));
    EXPECT_TRUE(slow.IsDroppedSilently());
    EXPECT_TRUE(decoder.Ping());
}

TEST_F(DecoderServer, PeersThatHoldEveryPlaceWithoutRegisteringGiveWayToADecoder) {
    BootWall();
    // A registered decoder holds one place and the loop below takes all the others.
    const CRawPeer registered = Decoder(1);
    // They have sent a registration made with the key, which they cannot prove, from as many addresses as it takes.
    std::list<CRawPeer> proving;
    for (size_t i = 1; i < MAX_REMOTE_DECODERS; ++i) {
        // Fills one address up to its share before it moves on to the next.
        const int address = static_cast<int>(i - 1) / CDecoderConnHandleMgr::MAX_UNREGISTERED_PER_ADDRESS + 1;
        ASSERT_TRUE(proving.emplace_back(m_listenPort, StrangerAddress(address).c_str())
                        .BeginRegistration(Registration({DecoderId(100 + static_cast<int>(i))})));
    }
    // With every place taken, an unproven peer must go to make room. A registered decoder is not
    // up for the choice.
    const CRawPeer decoder = Decoder(2);
    EXPECT_TRUE(proving.front().IsDroppedSilently()) << "the one that has waited longest";
    EXPECT_TRUE(registered.Ping());
    proving.pop_front();
    // An address holds no more than its share of the places that have not registered.
    EXPECT_TRUE(CRawPeer(m_listenPort, StrangerAddress(7).c_str()).IsDroppedSilently());
    // The next in line goes now, so places are freed in the order in which they were taken.
    const CRawPeer third = Decoder(3);
    EXPECT_TRUE(proving.front().IsDroppedSilently());
    EXPECT_THAT(Statuses(3), ElementsAre(Pair(1, 1), Pair(2, 1), Pair(3, 1)));
}

TEST_F(DecoderServer, ANewcomerIsNotTakenForAStrangerBeforeItsBytesCanHaveCome) {
    BootWall();
    const CRawPeer registered = Decoder(1);
    // Loiterers who have sent the header of a registration, from as many addresses as it takes.
    const sim::Bytes registration = Registration({DecoderId(9)});
    const sim::ByteView header = sim::ByteView(registration).first(28);
    std::list<CRawPeer> loiterers;
    // Starts at 2, so that one place stays free beside the registered decoder and the loiterers.
    for (size_t i = 2; i < MAX_REMOTE_DECODERS; ++i) {
        const int address = static_cast<int>(i - 2) / CDecoderConnHandleMgr::MAX_UNREGISTERED_PER_ADDRESS + 1;
        ASSERT_TRUE(loiterers.emplace_back(m_listenPort, StrangerAddress(address).c_str()).Send(header));
    }
    // The second takes a place while the first has sent nothing yet.
    const CRawPeer newcomer = Peer(), next = Peer();
    EXPECT_TRUE(loiterers.front().IsDroppedSilently()) << "the one that has loitered longest";
    EXPECT_TRUE(newcomer.Register(DecoderId(2)));
}

TEST_F(DecoderServer, WholeRegistrationsWithAMadeUpAuthenticatorHoldNoPlace) {
    CReportHold reports(m_onDecoderReport);
    BootWall();
    reports.Hold();
    const CRawPeer held = Peer();  // its report holds the event thread up, so nothing more is read
    Proves(held, 1);
    // From here on the event thread is at the report or about to wait in it.
    ASSERT_TRUE(Eventually([&] { return DecoderReports().size() == 1; }));
    // A header of 28 bytes that declares 16384, with zeros for the authenticator, and filled up to
    // that length. It looks whole and can be refused only by checking it.
    sim::Bytes fake = sim::CWriter().Be32(0x10001).Be32(16384).Zeros(16).U8(1).U8(1).Be16(2).Take();
    fake.resize(16384, 0xA5);
    std::list<CRawPeer> fakes;
    for (size_t i = 1; i < MAX_REMOTE_DECODERS; ++i) {
        const int address = static_cast<int>(i - 1) / CDecoderConnHandleMgr::MAX_UNREGISTERED_PER_ADDRESS + 1;
        ASSERT_TRUE(fakes.emplace_back(m_listenPort, StrangerAddress(address).c_str()).Send(fake));
    }
    const CRawPeer decoder = Peer();
    // Happens while the event thread is still held, so making room cannot depend on that thread.
    EXPECT_TRUE(fakes.front().IsDroppedSilently());
    reports.Release();
    // The registration needs the event thread, so it comes after the release.
    EXPECT_TRUE(decoder.Register(DecoderId(2)));
    m_pStreamMgr->Exit();  // no report may reach the hook after the test
}

TEST_F(RecordedLink, WhatARecordingCanSendWritesFewLines) {
    constexpr int REPLAYS = 200;
    const fs::path log = StartLog(LOG_LEVEL_DEBUG);
    BootWall();
    const RECORDING recorded = Record(1);
    const CRawPeer decoder = Decoder(1);
    // What each kind sends, and a pattern for the line that it makes the server write.
    const struct {
        const char* kind;
        sim::Bytes bytes;
        const char* line;
    } cases[] = {
        {"a response", recorded.response, "find RDAPacket fail"},
        {"a registration", recorded.registration, "send hearbeat req msg"},
        {"an unregistration", Heartbeat(DecoderId(1), sim::DECODER_UNREGISTER), "ProcUnRegisterMsg,release"},
        {"a heartbeat", Heartbeat(DecoderId(1)), "is not answered"},
        {"an answer", recorded.answer, "recv and decode CRDAHeartBeatRsp"},
    };
    for (const auto& [kind, bytes, line] : cases) {
        // Spread over eight addresses, so a limit kept for each address alone would let more lines
        // through.
        for (int i = 0; i < REPLAYS; ++i) CRawPeer(m_listenPort, StrangerAddress(i % 8 + 1).c_str()).Send(bytes);
    }
    EXPECT_TRUE(decoder.Ping());
    m_pStreamMgr->Exit();
    StopLogModule();
    const std::string text = FileContent(log);
    for (const auto& [kind, bytes, line] : cases) {
        const std::regex expression(line);
        const auto count =
            std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator());
        // 200 messages of a kind may leave fewer than 20 lines.
        EXPECT_LT(count, REPLAYS / 10) << kind;
    }
    // A dump leaves the header out: its authenticator would let a reader of the log search for the key.
    std::string authenticator;
    // Bytes 8 to 23 of the header, written in the manner of a dump, with three characters to a
    // byte.
    for (const uint8_t byte : sim::ByteView(recorded.registration).subspan(8, 16))
        authenticator += Format("%.2X ", byte);
    // Looks for the first eight bytes only, 24 characters, so a dump that breaks its lines after
    // eight or sixteen bytes is found too.
    EXPECT_EQ(text.find(authenticator.substr(0, 24)), std::string::npos);
}

TEST_F(DecoderServer, HasRoomForSixtyFourHoweverManyHaveBeenDropped) {
    BootWall();
    for (int i = 0; i < 100; ++i) {
        // Closing with answers unread resets the connection under the server's next send.
        sim::CWriter burst;
        Decoder(1000 + i).Send(
            burst.Raw(Heartbeat(DecoderId(1))).Raw(Heartbeat(DecoderId(1))).Raw(Heartbeat(DecoderId(1))));
    }
    // 100 decoders that came and went make 200 reports. Waiting for them all means that their
    // places are free again.
    ASSERT_EQ(Statuses(200).size(), 200u);

    std::list<CRawPeer> decoders;
    for (int number = 1; number <= 64; ++number) decoders.push_back(Decoder(number));
    // All 64 places belong to registered decoders, and none of those gives way to a newcomer.
    EXPECT_TRUE(Peer().IsDroppedSilently());
    decoders.pop_front();
    // 200 + 64 registrations + 1 drop = 265. The place of decoder 1 must be free before another
    // can have it.
    ASSERT_EQ(Statuses(265).back(), std::pair(1, 0u));
    decoders.push_back(Decoder(65));

    // Exit closes what is its own, in whatever state, and leaves the shared connection manager running.
    decoders.front().Send(sim::Bytes(5));
    ASSERT_EQ(Statuses(266).size(), 266u);
    m_pStreamMgr->Exit();
    for (const CRawPeer& decoder : decoders) EXPECT_TRUE(decoder.IsDroppedSilently());
    // Exit closes the links without reporting the decoders as gone, so the count stays the same.
    EXPECT_EQ(DecoderReports().size(), 266u);
    // A second boot on the same connection manager shows that Exit did not stop it.
    ASSERT_EQ(Boot(TV_WALL), 0u);
    Decoder(1);
}

}  // namespace

namespace {

/// The connection layer's lines, into the log as the control bus puts them there.
class CConnLines : public IConnMgrLog {
    void writeLog(uint32_t, int32_t level, const char* text, uint32_t length) override {
        // Prints by length and does not count on a terminating zero.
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
    // Used as a guard, not as an owner: the deleter takes the log away from the connection manager
    // and deletes nothing. It also runs when an assertion ends the test early.
    const std::unique_ptr<CConnMgr, void (*)(CConnMgr*)> quiet(
        &m_connMgr, [](CConnMgr* pConnMgr) { pConnMgr->setConnMgrLog(nullptr); });
    BootWall();

    std::list<CRawPeer> decoders;
    decoders.push_back(Decoder(1));
    {
        // 400 strangers at once contend for 64 places: some send rubbish, some stop halfway and
        // some send nothing.
        const CStrangers noise(m_listenPort, CStrangers::NOISE, 150), stalled(m_listenPort, CStrangers::STALLED, 100),
            idle(m_listenPort, CStrangers::IDLE, 150);
        // Each kind must have been dropped more than 3000 times, so that none of them is hidden
        // behind the others.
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
            // The first decoder is asked after every registration, so it has to be served
            // throughout the flood.
            EXPECT_TRUE(Answers(decoders.front(), 1)) << "while decoder " << number << " registers";
        }
        EXPECT_TRUE(Answers(decoders.back(), 6));
    }
    int number = 0;
    // The list was filled in order of number, so counting along gives each decoder's number.
    for (const CRawPeer& decoder : decoders) EXPECT_TRUE(Answers(decoder, ++number)) << "after the attack";
    decoders.push_back(Decoder(7));
    EXPECT_TRUE(Answers(decoders.back(), 7));
    // Seven registrations and nothing else: a single lost decoder would have added a report.
    EXPECT_EQ(DecoderReports().size(), 7u) << "nobody was dropped";

    // The connection layer must let go of the log before the log module stops.
    m_connMgr.setConnMgrLog(nullptr);
    StopLogModule();
    EXPECT_LE(std::distance(fs::directory_iterator(log.parent_path()), {}), LOG_FILES + 1);
    // Three files of 100 KB and 1 MB of slack, 1355776 bytes in all.
    EXPECT_LT(FolderSize(log.parent_path()), (LOG_FILES + 1) * LOG_KILOBYTES * 1024 + (1 << 20));
    std::string logs;
    // The summary of repeated lines may be in any of the rotated files, so all of them are
    // searched.
    for (const auto& entry : fs::directory_iterator(log.parent_path())) logs += FileContent(entry.path());
    EXPECT_THAT(logs, testing::ContainsRegex(R"(\.\.\. repeated [0-9,]+ times)"));
}

TEST_F(DecoderServer, StrangersWhoTrickleARegistrationKeepNoDecoderOut) {
    constexpr int LOITERERS = 100;
    BootWall();
    std::optional<CRawPeer> returning = Decoder(1);
    std::list<CRawPeer> decoders;
    {
        const CStrangers loiterers(m_listenPort, CStrangers::TRICKLING, LOITERERS);
        // Waits until the strangers have turned the places over many times, so the decoders dial
        // into a running flood.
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
        // All decoders are asked after the last has registered, so none may have lost its link to
        // the ones that came later.
        for (const CRawPeer& decoder : decoders) EXPECT_TRUE(Answers(decoder, ++number)) << "during the attack";
    }
    // The list is exact: the one drop is the link of decoder 1 that the test closed itself.
    EXPECT_THAT(Statuses(6), ElementsAre(Pair(1, 1), Pair(1, 0), Pair(1, 1), Pair(2, 1), Pair(3, 1), Pair(4, 1)));
}

TEST_F(DecoderServer, AHeartbeatCheckIsToldBeforeItIsQueuedAlsoWhenTheQueueRefusesIt) {
    // Checks come as fast as they can, so the held queue fills up soon.
    m_limits.ulHeartBeatScales = 1;
    const fs::path log = StartLog(LOG_LEVEL_INFO);
    CReportHold reports(m_onDecoderReport);
    BootWall();
    reports.Hold();
    const CRawPeer held = Peer();  // its report holds the event thread up, and the checks pile up
    Proves(held, 1);
    const std::string refused = "CCheckHeartBeatTrigger::onTrigger, pushBackEv fail, Event(0x";
    EXPECT_TRUE(Eventually([&] { return FileContent(log).find(refused) != std::string::npos; }));
    reports.Release();
    m_pStreamMgr->Exit();
    StopLogModule();

    const std::string text = FileContent(log);
    const size_t at = text.find(refused);
    ASSERT_NE(at, std::string::npos);
    // Takes what stands between the prefix and the closing bracket: Event(0x7f3a) gives 7f3a.
    const std::string number = text.substr(at + refused.size(), text.find(')', at) - at - refused.size());
    const size_t told = text.find("put check heartbeat event(0x" + number + ", type 0) to event quene sucess");
    // Also fails when the line is missing, because npos is larger than any position.
    EXPECT_LT(told, at) << "event " << number;
}

TEST_F(DecoderServer, ARequestThatNobodyAwaitsAnyMoreIsNotSent) {
    m_limits.ulResponseMs = 300;
    CReportHold reports(m_onDecoderReport);
    BootWall();
    const CRawPeer decoder = Decoder(1);
    // Hold comes after decoder 1 has registered; from now on its requests wait in the queue.
    reports.Hold();
    const CRawPeer held = Peer();  // its report holds the event thread up
    Proves(held, 2);
    ASSERT_TRUE(Eventually([&] { return DecoderReports().size() == 2; }));
    // Times out after 300 ms while the request is still queued behind the held report.
    EXPECT_EQ(Ask(1).get(), 0xC003u);
    reports.Release();
    // A request sent after the release would reach the decoder ahead of the answer to its ping.
    EXPECT_TRUE(decoder.Ping()) << "nothing came before the answer";
    m_pStreamMgr->Exit();  // no report may reach the hook after the test
}

TEST_F(DecoderServer, WritesTheLinesThatSupportLooksFor) {
    m_limits.ulResponseMs = 300;
    m_limits.ulIdleScales = 20;
    m_limits.ulHeartBeatScales = 50;
    const fs::path log = StartLog(LOG_LEVEL_DEBUG);
    BootWall();
    // Registered before the first check, which would come between a registration and its ping.
    const CRawPeer inHead = Decoder(2), inBody = Decoder(3), lively = Decoder(4);
    {
        // Optional, so that the link can be closed in the middle of the test, while the request is
        // still open.
        auto lost = std::make_optional(Decoder(1));
        auto result = Ask(1);
        ASSERT_TRUE(lost->Receive());
        lost.reset();
        EXPECT_EQ(result.get(), 0xC003u) << "after waiting its time";
    }
    // 10 bytes end inside the header of 28 and 30 inside the body, since each place has a log line
    // of its own.
    ASSERT_TRUE(inHead.Send(sim::ByteView(Heartbeat(DecoderId(2))).first(10)));
    ASSERT_TRUE(inBody.Send(sim::ByteView(Heartbeat(DecoderId(3))).first(30)));
    inHead.Drain();  // the heartbeats of the checks that come first
    inBody.Drain();
    EXPECT_EQ(lively.Receive().value().type, sim::DECODER_HEARTBEAT);
    m_pStreamMgr->Exit();
    // The manager is destroyed before the log stops, so that what it writes at its end is in the
    // file.
    m_pStreamMgr.reset();
    StopLogModule();
    const std::string text = FileContent(log);
    const char* const lines[] = {
        R"(WaitEvent  fail, ret = 4098\.)",
        R"(socket closed when receive message head\. release DecoderConnHandle)",
        R"(socket closed\.when receive message body\. release DecoderConnHandle)",
        R"(ProcEventThread, Event\(0x[0-9a-f]+\), EventType\(2\))",
        R"(proc event success, Event\(0x[0-9a-f]+\), EventType\(4\))",
        R"(SetReadPacketEv success|proc register msg success)",
        R"(GetDecoderInfo, can not find any DecoderInfo by DecoderID\([0-9]{20}\))",
        R"(CRemoteDecoderMgr exit\.)",
    };
    for (const char* line : lines) EXPECT_THAT(text, testing::ContainsRegex(line)) << line;
}

TEST_F(DecoderServer, WritesEveryHeartbeatOfARegisteredDecoderThatIsNotAnswered) {
    constexpr int HEARTBEATS = 10;  // more than a limited line gets in a second
    m_limits.ulHeartBeatScales = 300;
    const fs::path log = StartLog(LOG_LEVEL_WARNING);
    BootWall();
    const CRawPeer decoder = Decoder(1);
    const sim::DecoderMessage check = decoder.Receive().value();
    ASSERT_EQ(check.type, sim::DECODER_HEARTBEAT);
    // Its own heartbeats carry the number of ours, which it has not answered yet.
    sim::CWriter burst;
    // They have the type of a request, so although they carry the right number they do not answer
    // the check.
    for (int i = 0; i < HEARTBEATS; ++i) burst.Raw(Heartbeat(DecoderId(1), sim::DECODER_HEARTBEAT, check.packId));
    ASSERT_TRUE(decoder.Send(burst));
    // Shows that the burst has been read, and that the decoder keeps its link.
    EXPECT_TRUE(decoder.Ping());
    m_pStreamMgr->Exit();
    StopLogModule();
    const std::string text = FileContent(log);
    const std::regex line("CRDAHeartBeatReq\\(PackID " + std::to_string(check.packId) + "\\) of .* is not answered");
    // Exactly one line for each: what a registered decoder sends is not thinned out as a
    // stranger's messages are.
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()), HEARTBEATS);
}

TEST_F(DecoderServer, NoFloodWhileTheEventThreadIsBusyLeavesADecoderUnread) {
    CReportHold reports(m_onDecoderReport);
    BootWall();
    const CRawPeer decoder = Decoder(1);
    ASSERT_TRUE(decoder.Ping());
    reports.Hold();
    const CRawPeer held = Peer();  // its report holds the event thread up
    Proves(held, 2);
    ASSERT_TRUE(Eventually([&] { return DecoderReports().size() == 2; }));
    {
        const CStrangers noise(m_listenPort, CStrangers::NOISE, 50), idle(m_listenPort, CStrangers::IDLE, 100);
        // Strangers must come and go although the event thread stands still, so dropping them
        // cannot depend on it.
        EXPECT_TRUE(Eventually([&] { return noise.Dropped() > CHURNED && idle.Dropped() > CHURNED; },
                               std::chrono::seconds(120)));
        // Arrives while the event thread is held and the strangers fill the queue. The notice that
        // there is something to read must not get lost.
        ASSERT_TRUE(decoder.Send(Heartbeat(DecoderId(1))));
        reports.Release();
        EXPECT_TRUE(decoder.Receive()) << "the heartbeat that came in the flood";
    }
    EXPECT_TRUE(Answers(decoder, 1));
    // The decoder whose report was held is registered and served like the others.
    EXPECT_TRUE(Answers(held, 2));
    EXPECT_TRUE(Decoder(3).Ping());
    m_pStreamMgr->Exit();  // no report may reach the hook after the test
}

}  // namespace
