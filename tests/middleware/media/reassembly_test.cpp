/*
 * Feeds hand-built packets to CPackManager and compares the frames, result codes, log lines and
 * statistics that come out; the statistics class, the packet splitter and the frame unwrapper are
 * also tested on their own. The fixture's callbacks copy what the manager hands over, so a test
 * inserts packets and then looks at frames or info. Insert empties the list of frames but not the
 * manager, whose state runs on from call to call until ClearAllFrames.
 */
#include "middleware/media/pack_manager.h"
#include "tests/middleware/media/media_test.h"

namespace {

/// A packet whose body is its frame's number and its own.
Bytes Packet(uint32_t frame, uint8_t index = 0, uint8_t count = 1) {
    // The header takes 14 bytes and ends with the body's length, so a packet is 16 bytes long. The
    // body keeps the low byte of the frame number: 0xFFFFFFFF comes out as 255.
    return sim::CWriter().Le32(frame).Le32(0).U8(0).U8(index).U8(count).U8(0).Le16(2).U8(frame).U8(index).Take();
}

struct Reassembly : testing::Test {
    Reassembly() {
        manager.RegisterDataCallBack([this](ByteView frame) { frames.emplace_back(frame.begin(), frame.end()); },
                                     [this](MEDIA_BASIC_INFO report) { info = report; });
    }

    /// The numbers of the frames that these packets let out.
    std::vector<int> Insert(const std::vector<Bytes>& packets) {
        frames.clear();
        for (const Bytes& packet : packets) manager.InsertPack(packet);
        std::vector<int> numbers;
        for (const Bytes& frame : frames) numbers.push_back(frame.at(0));
        return numbers;
    }

    std::vector<Bytes> frames;
    MEDIA_BASIC_INFO info{};
    MEDIA_TUNING tuning;
    CPackManager manager{tuning};
};

TEST_F(Reassembly, OrdersPacketsAndIgnoresDuplicates) {
    Insert({Packet(9, 2, 3), Packet(9, 0, 3), Packet(9, 0, 3), Packet(9, 1, 3)});
    EXPECT_THAT(frames, ElementsAre(Hex("09 00 09 01 09 02")));
}

TEST_F(Reassembly, DeliversInOrderAndNeverTwice) {
    // Five frames are held at most: half of frame 1 with 2 to 5 lets nothing out, frame 6 pushes
    // that half out and releases 2, and the two packets of 7 release 3 and 4. A number up to 100
    // behind is a straggler, one further behind a new count: after 200, 100 is dropped and 99 is
    // delivered.
    const struct {
        const char* name;
        std::vector<Bytes> packets;
        std::vector<int> delivered;
    } cases[] = {
        {"a first frame numbered 0", {Packet(0), Packet(0), Packet(1)}, {0, 1}},
        {"a loss holds four frames back", {Packet(1, 0, 2), Packet(2), Packet(3), Packet(4), Packet(5)}, {}},
        {"and then lets one go a packet",
         {Packet(1, 0, 2), Packet(2), Packet(3), Packet(4), Packet(5), Packet(6), Packet(7, 0, 2), Packet(7, 1, 2)},
         {2, 3, 4}},
        {"a late packet releases the oldest", {Packet(1, 0, 2), Packet(3), Packet(2), Packet(1, 1, 2)}, {1}},
        {"a late duplicate holds the next frame back",
         {Packet(1, 0, 2), Packet(1, 1, 2), Packet(1, 1, 2), Packet(2), Packet(3)},
         {1}},
        {"stragglers behind the last frame delivered",
         {Packet(200), Packet(199), Packet(100), Packet(201)},
         {200, 201}},
        {"counting anew", {Packet(200), Packet(99), Packet(100)}, {200, 99, 100}},
        {"counting anew in mid-frame", {Packet(200, 0, 2), Packet(100), Packet(99)}, {99}},
        {"the counter wraps", {Packet(0xFFFFFFFF), Packet(1)}, {255, 1}},
        {"a frame is whole when it has as many packets as its first one counts",
         {Packet(1, 0, 2), Packet(1, 7, 9)},
         {1}},
        {"the end marker, after what is complete", {Packet(1, 0, 2), Packet(2), sim::EndOfDownloadPacket(3)}, {2, 0}},
    };
    for (const auto& [name, packets, delivered] : cases) {
        manager.ClearAllFrames();
        EXPECT_EQ(Insert(packets), delivered) << name;
    }
    // Looks at what the last case delivered, so the end marker has to stay last in the table. It
    // is passed on as a frame of 34 bytes.
    EXPECT_EQ(frames.back(), sim::CWriter().Le32(0).Le16(24).Zeros(26).U8(0xFF).U8(0).Take());
}

TEST_F(Reassembly, DeliversACompleteFramePushedOutOfTheWindow) {
    Insert({Packet(1, 0, 2), Packet(2), Packet(3), Packet(4)});
    // Four frames are held when the window shrinks. 2, 3 and 4 are whole and must come out in
    // order, not vanish with the half of frame 1.
    manager.SetFrameWindow(1);
    EXPECT_EQ(Insert({Packet(5), Packet(6)}), (std::vector{2, 3, 4}));
}

TEST_F(Reassembly, AClearForgetsTheLastFrameDelivered) {
    // A stream started again, or sought, may begin at any number, the last one's included.
    EXPECT_EQ(Insert({Packet(7)}), std::vector{7});
    manager.ClearAllFrames();
    EXPECT_EQ(Insert({Packet(7)}), std::vector{7});
    manager.ClearAllFrames();
    EXPECT_EQ(Insert({Packet(6)}), std::vector{6});
}

TEST_F(Reassembly, TellsALostFrameFromARepeatedOne) {
    CRunLog log;
    Insert({Packet(5), Packet(5)});
    // The second packet for 7 opens a new, half-filled frame; with 8 to 11 it fills the window of
    // five, and 12 pushes it out as lost.
    Insert({Packet(7), Packet(7, 0, 2), Packet(8), Packet(9), Packet(10), Packet(11), Packet(12)});
    const std::string text = log.Read();
    // Half a frame, even one numbered as the last delivered, is lost; a whole one again is repeated.
    EXPECT_EQ(LevelOf(text, "**********CPackManager::RemoveOldFrame: Lost Frame FrameID = 7"), "WARNING");
    EXPECT_THAT(LinesWith(text, "CPackManager::SendFrame: repeated FrameID ID="),
                ElementsAre(testing::EndsWith("ID=5")));
}

TEST_F(Reassembly, SaysWhyItRefusesAPacket) {
    EXPECT_EQ(manager.InsertPack(Packet(200, 0, 2)), 0u);
    EXPECT_EQ(manager.InsertPack({}), 0x20u);
    EXPECT_EQ(manager.InsertPack(Bytes(2001)), 1u);
    EXPECT_EQ(manager.InsertPack(Join({Packet(201), {0}})), 2u);
    EXPECT_EQ(manager.InsertPack(Bytes(8, 0xFF)), 2u) << "too short to carry the end marker";
    // Exactly 100 behind frame 200, which counts here although only half of it has arrived.
    EXPECT_EQ(manager.InsertPack(Packet(100)), 3u);
    EXPECT_EQ(manager.InsertPack(Packet(201, 1, 1)), 4u);
    EXPECT_THAT(frames, IsEmpty());
}

TEST_F(Reassembly, StatisticsGoOnAcrossARenumbering) {
    // Frames 500 to 503 count as four, the missing 502 included, and 1 and 2 add two: six, of
    // which 500, 1 and 2 are delivered. The packets due are 1 + 2 + 1 + 1 + 1 = 6, and five
    // arrive.
    Insert({Packet(500), Packet(501, 0, 2), Packet(503)});
    EXPECT_EQ(+info.TotalFrame, 0u) << "no report before the period is over";
    tuning.ulStatisticsPeriodMs = 0;
    Insert({Packet(1), Packet(2)});
    EXPECT_THAT((std::vector{+info.TotalFrame, +info.RecvFrame, +info.TotalPacket, +info.RecvPacket}),
                ElementsAre(6, 3, 6, 5));
    EXPECT_FLOAT_EQ(info.RecvTotalData, 5 * 16 * 8 / 1024.0);
}

TEST(Statistics, KeepGrowingAfterDays) {
    const MEDIA_TUNING tuning{.ulStatisticsPeriodMs = 0};
    CMediaStatistics statistics;
    statistics.SetTuning(tuning);
    // 2^37 bytes are 2^30 units of 1024 bits, and the loop adds 2^20 more, 8 at a time.
    // Neighbouring floats at 2^30 lie 128 apart, so a running total kept in a float would not
    // move.
    statistics.AddBytes(size_t{1} << 37);
    for (int i = 0; i < 1 << 17; ++i) statistics.AddBytes(1024);
    EXPECT_EQ(+statistics.TakeReport()->RecvTotalData, (1 << 30) + (1 << 20));
}

TEST(PacketSplitter, FindsPacketsWhereverReadsEndAndSkipsOversizeOnesWhole) {
    // The body is all 0xFF, so a splitter that resumed inside it would read a length of 0xFFFF
    // again and miss the packets behind it.
    const Bytes oversize = sim::CWriter().Zeros(12).Le16(0xFFFF).Raw(Bytes(0xFFFF, 0xFF)).Take();
    const Bytes stream = Join({Packet(1), oversize, Packet(2), oversize, oversize, oversize, oversize, Packet(3)});
    for (const size_t readSize : {size_t{5}, size_t{4096}, stream.size()}) {
        CPacketSplitter splitter;
        std::vector<Bytes> packets;
        for (CByteReader rest(stream); rest.Remaining() > 0;) {
            const auto room = splitter.Room();
            // Small reads through the long bodies would only take time.
            const ByteView part =
                rest.Bytes(std::min(room.size(), rest.Position() < 100 ? readSize : std::max<size_t>(readSize, 999)));
            std::ranges::copy(part, room.begin());
            splitter.Commit(part.size());
            while (const auto packet = splitter.TakePacket()) packets.emplace_back(packet->begin(), packet->end());
        }
        EXPECT_THAT(packets, ElementsAre(Packet(1), Packet(2), Packet(3))) << readSize;
    }
}

TEST(WireFrame, MustBeAsLongAsItsHeaderSays) {
    const auto unwraps = [](uint32_t video, uint16_t audio, size_t size) {
        Bytes frame = sim::CWriter().Zeros(22).Le32(video).Le32(0).Le16(audio).Take();
        frame.resize(size);
        return UnwrapFrame(frame).has_value();
    };
    EXPECT_TRUE(unwraps(4, 2, 40));
    EXPECT_TRUE(unwraps(0, 0, 34));
    EXPECT_FALSE(unwraps(4, 3, 40));
    EXPECT_FALSE(unwraps(0, 0, 33));
    // 0xFFFFFFFF + 7 + 34 is 2^32 + 40, which 32-bit arithmetic would shorten to the real size of
    // 40.
    EXPECT_FALSE(unwraps(0xFFFFFFFF, 7, 40));
}

}  // namespace
