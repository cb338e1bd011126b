// A media connection's bytes as the receiver takes them: the reply, then packets, cut by TCP wherever it likes or
// coming as datagrams; the packets are put together into frames, which are unwrapped as the receiver does.

#include "fuzz/media_frame.h"
#include "fuzz/middleware_log.h"
#include "middleware/media/pack_manager.h"

namespace {

void OnFrame(ByteView wireFrame) {
    if (const auto frame = UnwrapFrame(wireFrame)) KRO_MEDIA_FRAME_HEADER::Read(*frame);
}

/// The reply, then the rest in reads of the sizes that the input gives.
void OverTcp(FuzzedDataProvider& input, CPackManager& packets) {
    CPacketSplitter splitter;
    bool replied = false;
    while (input.remaining_bytes() > 0) {
        const std::span<uint8_t> room = splitter.Room();
        if (room.empty()) __builtin_trap();  // the receiver would wait for ever
        const size_t count = std::min<size_t>(input.ConsumeIntegralInRange<size_t>(1, 4096), room.size());
        splitter.Commit(input.ConsumeData(room.data(), count));
        if (!replied) {
            const auto reply = splitter.Take(MEDIA_REPLY_SIZE);
            if (!reply) continue;
            if (MediaReplyError(*reply)) return;
            replied = true;
        }
        while (const auto packet = splitter.TakePacket()) packets.InsertPack(*packet);
    }
}

void OverUdp(FuzzedDataProvider& input, CPackManager& packets) {
    while (input.remaining_bytes() > 0) {
        const auto datagram = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 2100));
        if (IsMediaReply(datagram)) continue;
        packets.InsertPack(datagram);
        if (input.ConsumeIntegralInRange(0, 63) == 0) packets.ClearAllFrames();
    }
}

fuzz::Bytes Seed(bool tcp, std::initializer_list<fuzz::Bytes> frames) {
    // The provider takes the choices from the end: the mode, the window, then the sizes of reads or datagrams.
    fuzz::Bytes seed;
    if (tcp) {
        const auto reply = MakeMediaReply();
        seed.insert(seed.end(), reply.begin(), reply.end());
    }
    uint32_t frameID = 1;
    for (const auto& frame : frames) PackFrame(frame, frameID++, seed);
    seed.insert(seed.end(), {5, uint8_t(tcp ? 1 : 0)});
    return seed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LogEverything();
    fuzz::WriteSeeds({Seed(true, {fuzz::MediaFrame(40, 1500, 0, true), fuzz::MediaFrame(80, 100, 0, false)}),
                      Seed(false, {fuzz::MediaFrame(40, 60, 0, true), fuzz::MediaFrame(80, 1400, 0, false)})});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool tcp = input.ConsumeBool();
    CPackManager packets;
    packets.RegisterDataCallBack(OnFrame, [](MEDIA_BASIC_INFO) {});
    packets.SetFrameWindow(input.ConsumeIntegral<uint8_t>());
    tcp ? OverTcp(input, packets) : OverUdp(input, packets);
    return 0;
}
