/*
 * Checks how the routing hub chooses, creates, controls and tears down gress items, one on the
 * ingress side and one on the egress side of a stream. Most tests build a single item on a hub
 * that has been initialised but not started, then call the item directly, so each result code
 * comes from that call. The decoder card test takes an egress through init, start, one frame, stop
 * and delete, and reads the card's channel state after the steps. The last two tests observe
 * shutdown through the log, which they start first, stop before reading, and keep in a temporary
 * folder.
 */
#include "middleware/media/frame.h"
#include "middleware/media/hard_decoder_egress.h"
#include "middleware/media/media_results.h"
#include "middleware/routing/gress_net.h"
#include "middleware/runtime/log.h"
#include "tests/middleware/routing/routing_rig.h"

namespace {

using testing::HasSubstr;

/// The gress items of a hub that never runs: nothing moves unless a test moves it.
class GressItem : public CRoutingRig {
protected:
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed Init
    // is recorded and the test body still runs.
    GressItem() { EXPECT_EQ(m_hub.Init({&m_connMgr, &m_config, &m_timer, &m_bus}, 1), 0u); }

    CStreamInfo Key(uint32_t type) {
        CStreamInfo info;
        EXPECT_EQ(m_hub.ConvertBusiness2StreamInfo(Business(type), info), 0u);
        return info;
    }

    // The console flag and key go in before CreateGress, because together they decide which
    // concrete gress is made. The discarded branch of the if constexpr is not instantiated, so
    // each item type needs only the constructor that its own branch calls.
    template <class Item>
    std::unique_ptr<Item> Made(uint32_t type, uint32_t bConsole = 1) {
        std::unique_ptr<Item> pItem;
        if constexpr (std::is_same_v<Item, CEgressInfoItem>) {
            pItem = std::make_unique<Item>(m_hub, 1, 0);
        } else {
            pItem = std::make_unique<Item>(m_hub, 1);
        }
        pItem->SetStreamInfo(bConsole, Key(type));
        EXPECT_EQ(pItem->CreateGress(7), 0u);
        return pItem;
    }

    // The rig is the base class, so the managers whose addresses Init receives are constructed
    // before the hub and destroyed after it.
    CGressNet m_hub{false};
};

TEST_F(GressItem, TheMixGressTypeGivesEachSideItsGress) {
    const struct {
        uint32_t businessType, bConsole, baseType;
        uint32_t result, concrete;
    } cases[] = {
        {BUSINESS_TYPE_LOCAL_RECORD, 1, enIngressBaseType, 0, enRealTimeIngress},
        {BUSINESS_TYPE_LOCAL_RECORD, 1, enEgressBaseType, 0, enRecordFileEgress},
        {BUSINESS_TYPE_LOCAL_RECORD, 0, enIngressBaseType, 0x9002, 0},
        {BUSINESS_TYPE_RD_REAL_VIDEO, 1, enEgressBaseType, 0, enNetEgress},
        {BUSINESS_TYPE_RD_REAL_VIDEO, 0, enEgressBaseType, 0, enHardDecoderEgress},
        {BUSINESS_TYPE_RD_PLAY_LOCAL_RECORD, 0, enIngressBaseType, 0, enNetPlaybackIngress},
        {BUSINESS_TYPE_REVERSE_AUDIO_CALL, 1, 0x40, 0x20, 0},
    };
    for (const auto& [businessType, bConsole, baseType, result, concrete] : cases) {
        // The 0xFF start value shows that a refused lookup still writes its output: the rows with
        // results 0x9002 and 0x20 expect the type to come back as 0.
        uint32_t mix = 0, type = 0xFF;
        ASSERT_EQ(CGressNet::ConvertBusinessType2MixGressType(businessType, mix), 0u);
        EXPECT_EQ(CStreamInfo::GetConcreteGressType(bConsole, mix, baseType, type), result) << businessType;
        EXPECT_EQ(type, concrete) << businessType;
    }
    // The two lookups treat an unknown business type differently. The conversion returns 1 and
    // resets mix from 0xFF to 0, while IsRemoteBusiness returns 0x20 and leaves bRemote at 7.
    uint32_t mix = 0xFF, bRemote = 7;
    EXPECT_EQ(CGressNet::ConvertBusinessType2MixGressType(0x06, mix), 1u);
    EXPECT_EQ(mix, 0u);
    EXPECT_EQ(CGressNet::IsRemoteBusiness(0x06, bRemote), 0x20u);
    EXPECT_EQ(bRemote, 7u);

    // Each side makes the gress of its own type.
    EXPECT_EQ(Made<CIngressInfoItem>(BUSINESS_TYPE_REVERSE_AUDIO_CALL)->GetGress()->GetIngressType(),
              enReverseAudioIngress);
    EXPECT_EQ(Made<CEgressInfoItem>(BUSINESS_TYPE_REVERSE_AUDIO_CALL)->GetGress()->GetEgressType(),
              enReverseAudioEgress);
    EXPECT_EQ(Made<CIngressInfoItem>(BUSINESS_TYPE_DOWNLOAD_RECORD)->GetGress()->GetIngressType(), enDownloadIngress);
}

TEST_F(GressItem, KeysCompareTheirFieldsByteForByte) {
    CStreamInfo stored = Key(BUSINESS_TYPE_REAL_VIDEO);
    stored.m_szCameraID[5] = '\0';
    CStreamInfo candidate = stored;
    EXPECT_TRUE(stored.Compare(candidate, 1, enIngressBaseType));
    // The terminator sits at index 5 and the changed byte at index 6, so a string comparison would
    // still call the keys equal. Bytes left over behind a shorter ID therefore make two keys
    // differ.
    candidate.m_szCameraID[6] ^= 1;
    EXPECT_FALSE(stored.Compare(candidate, 1, enIngressBaseType)) << "behind the terminator too";
}

TEST_F(GressItem, ControlCodesReachOnlyTheGressThatServesThem) {
    auto pLive = Made<CIngressInfoItem>(BUSINESS_TYPE_REAL_VIDEO);
    auto pRecording = Made<CEgressInfoItem>(BUSINESS_TYPE_LOCAL_RECORD);
    const uint32_t on = 1;
    const RAVO_PLAYBACK_COMMAND pause{RAVO_PLAYBACK_OPERCODE_PAUSE};
    std::shared_ptr<CSocket> pSocket;

    // A result of 0 does not prove that anything was done: a code meant for the other side is
    // accepted and ignored. A code of the item's own side that its gress cannot serve gives 0x9002
    // here, and the unknown code 12 gives 0x9003.
    EXPECT_EQ(pLive->ControlGress(enPlayAudio, &on, nullptr, nullptr), 0u) << "an egress's code on an ingress";
    EXPECT_EQ(pLive->ControlGress(enPlayRecordControl, &pause, nullptr, nullptr), 0x9002u);
    // Success with a null socket is a valid answer, so a caller has to test the pointer as well as
    // the result.
    EXPECT_EQ(pLive->ControlGress(enGetRealVideoIngressSocketID, nullptr, nullptr, &pSocket), 0u);
    EXPECT_EQ(pSocket, nullptr) << "a live ingress that has not started has no connection";
    EXPECT_EQ(pLive->ControlGress(12, nullptr, nullptr, nullptr), 0x9003u);
    EXPECT_EQ(Made<CIngressInfoItem>(BUSINESS_TYPE_DOWNLOAD_RECORD)
                  ->ControlGress(enPlayRecordControl, &pause, nullptr, nullptr),
              0x9002u);
    EXPECT_EQ(pRecording->ControlGress(enCaptureImage, "a.bmp", nullptr, nullptr), 0x2001u);
    EXPECT_EQ(pRecording->ControlGress(enPlayRecordControl, &pause, nullptr, nullptr), 0u) << "an ingress's code";

    EXPECT_EQ(pRecording->DeleteGress(), 0u);
    // Deleting twice is reported, not ignored. The recording egress already answered 0x2001 to a
    // capture while it existed, so that code alone does not tell a deleted gress from an
    // unsupported request.
    EXPECT_EQ(pRecording->DeleteGress(), 0x2001u);
    EXPECT_EQ(pRecording->ControlGress(enCaptureImage, "a.bmp", nullptr, nullptr), 0x2001u);
}

TEST_F(GressItem, AWallsStreamOffTheConsoleGoesToTheDecoderCardWithItsSound) {
    auto pEgress = Made<CEgressInfoItem>(BUSINESS_TYPE_RD_REAL_VIDEO, 0);
    auto* const pCard = dynamic_cast<CHardDecoderEgress*>(pEgress->GetGress());
    ASSERT_NE(pCard, nullptr);
    const uint32_t on = 1, off = 0, loud = 80, tooLoud = decoder_card::MAX_VOLUME + 1;
    // Sound and volume act on an open card channel, so they are refused until InitEgress has
    // obtained one, and again after StopEgress.
    EXPECT_EQ(pEgress->ControlGress(enPlayAudio, &on, nullptr, nullptr), RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT);
    EXPECT_EQ(pEgress->ControlGress(enSetVolume, &loud, nullptr, nullptr), RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT);

    auto& wall = Business(BUSINESS_TYPE_RD_REAL_VIDEO);
    ASSERT_EQ(pEgress->InitEgress(wall, {&m_connMgr, &m_config, &m_timer, &m_bus}, {}), 0u);
    const int32_t channel = pCard->GetChannel();
    ASSERT_NE(channel, decoder_card::NO_CHANNEL);
    EXPECT_EQ(pEgress->ControlGress(enPlayAudio, &on, nullptr, nullptr), 0u);
    EXPECT_EQ(pEgress->ControlGress(enSetVolume, &loud, nullptr, nullptr), 0u);
    // One step above the maximum is refused without touching the setting: the channel state below
    // still reads 80.
    EXPECT_EQ(pEgress->ControlGress(enSetVolume, &tooLoud, nullptr, nullptr), RAVO_ERROR_IEGRESS_DECODER_FAILED);
    EXPECT_TRUE(decoder_card::GetChannelState(channel).bAudioOn);
    EXPECT_EQ(decoder_card::GetChannelState(channel).ulVolume, loud);
    EXPECT_EQ(pEgress->ControlGress(enCaptureImage, "a.bmp", nullptr, nullptr), 0x2001u)
        << "the card takes no snapshot";

    ASSERT_EQ(pEgress->StartEgress(7, wall), 0u);
    // A second start is refused while the first is in force, even with a different number.
    EXPECT_EQ(pEgress->StartEgress(8, wall), 0x20u);
    std::vector<uint8_t> frame(64);
    constexpr size_t VIDEO_SIZE_OFFSET = 12;
    // The header must state the payload size, which is the 64 bytes of the buffer less the header.
    // The rest of the frame stays zero.
    CByteWriter(frame).At(VIDEO_SIZE_OFFSET).U32(frame.size() - FRAME_HEADER_SIZE);
    ASSERT_EQ(pCard->InputData(frame), 0u);
    // InputData may return before the card has counted the frame, so the count is polled.
    EXPECT_TRUE(Eventually([&] { return decoder_card::GetChannelState(channel).ullFrames == 1; }));
    EXPECT_EQ(pEgress->ControlGress(enPlayAudio, &off, nullptr, nullptr), 0u);
    EXPECT_FALSE(decoder_card::GetChannelState(channel).bAudioOn);

    EXPECT_EQ(pEgress->StopEgress(), 0u);
    EXPECT_FALSE(decoder_card::GetChannelState(channel).bOpen) << "the channel goes back to the card";
    EXPECT_EQ(pEgress->ControlGress(enPlayAudio, &on, nullptr, nullptr), RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT);
    EXPECT_EQ(pEgress->DeleteGress(), 0u);
}

TEST_F(GressItem, AFrameLostToAFullQueueCostsItsIngressNothing) {
    const CTempDir folder;
    SetLogPath((folder / "ravo.log").string());
    SetLogLevel(LOG_LEVEL_DEBUG);
    ASSERT_TRUE(StartLogModule());

    auto pIngress = Made<CIngressInfoItem>(BUSINESS_TYPE_REAL_VIDEO);
    const std::vector<uint8_t> frame(16), tooLong(MAX_FRAME_SIZE + 1);
    const auto push = [&](const std::vector<uint8_t>& bytes) {
        // The notification only points at the caller's bytes and at locals of this lambda, all of
        // which live until the callback returns.
        NOTIFY_MEDIA_DATA data{7, bytes.data(), static_cast<uint32_t>(bytes.size())};
        UNIFY_CALLBACK_PARAM param{NOTIFY_TYPE_MEDIA_DATA, &data, sizeof data};
        return CGressNet::UnifyCallBack(&param, pIngress->AsUserData());
    };
    EXPECT_EQ(push(tooLong), 0x9002u);
    // These 2000 frames fill the queue. Push 2001 is dropped yet still returns 0, so only the log
    // shows the loss. The oversized frame before them was refused with 0x9002 and took no place,
    // which is why Exit reports exactly 2000 left.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(push(frame), 0u);
    EXPECT_EQ(push(frame), 0u) << "the queue is full and nobody takes from it";
    EXPECT_EQ(m_hub.Exit(), 0u);

    StopLogModule();
    const std::string log = FileContent(folder / "ravo.log");
    EXPECT_THAT(log, HasSubstr("in CGressNet::PushDataBack call CSyncQueue<Type>::pushBackEv failed,ulIngressPortID7"));
    EXPECT_THAT(log, HasSubstr("Leave CGressNet::Exit lSynchronizedStreamDataQueueNr 2000"));
}

using StreamMgrExit = CRoutingRig;

TEST_F(StreamMgrExit, TheRemoteDecodersGoBeforeTheHub) {
    const CTempDir folder;
    SetLogPath((folder / "ravo.log").string());
    SetLogLevel(LOG_LEVEL_INFO);
    ASSERT_TRUE(StartLogModule());
    BootWall();
    EXPECT_EQ(m_pStreamMgr->Exit(), 0u);
    // After Exit the manager still answers calls, but refuses them with 0x8002.
    EXPECT_EQ(Call(&IStreamMgr::StopBusiness, Business(BUSINESS_TYPE_RD_REAL_VIDEO)), 0x8002u);
    StopLogModule();

    const std::string log = FileContent(folder / "ravo.log");
    const size_t decoders = log.find("CRemoteDecoderMgr exit."), hub = log.find("Leave CGressNet::Exit");
    // Both positions are checked before they are compared, since npos is the largest size_t and a
    // missing hub line would otherwise satisfy the order check.
    ASSERT_NE(decoders, std::string::npos);
    ASSERT_NE(hub, std::string::npos);
    EXPECT_LT(decoders, hub);
}

}  // namespace
