/*
 * Drives one channel of the decoder card. Init opens the channel, StartEgress starts decoding and
 * then the feeding thread, and InsertBuffer passes one frame to the card; StopEgress and Release
 * undo this in reverse. The calls share m_lChannel: while it is NO_CHANNEL, StartEgress and the
 * sound requests return RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT.
 */
#include "middleware/media/hard_decoder_egress.h"

#include "middleware/media/fail.h"

CHardDecoderEgress::~CHardDecoderEgress() {
    // Not left to the base class, whose destructor runs when m_lChannel and the overrides of this
    // class are already gone.
    JoinThread();
    Release();
}

uint32_t CHardDecoderEgress::Init(const CBusiness& business, const INIT_PARAM_INFO&) {
    // A second Init keeps the channel. Opening another would overwrite the first one's number,
    // which could then not be closed.
    if (m_lChannel != decoder_card::NO_CHANNEL) return RAVO_OK;
    m_lChannel = decoder_card::OpenChannel();
    if (m_lChannel == decoder_card::NO_CHANNEL) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_DECODER_FAILED,
                          "CHardDecoderEgress::Init No free channel on the decoder card. BusinessID=%u",
                          business.m_lBusinessID);
    }
    LOG_INFO("CHardDecoderEgress::Init Channel=%d BusinessID=%u", m_lChannel.load(), business.m_lBusinessID);
    return RAVO_OK;
}

uint32_t CHardDecoderEgress::Release() {
    StopEgress();
    // The exchange clears the number before the card closes the channel: a later sound request
    // finds NO_CHANNEL, and two releases cannot both close the same channel.
    decoder_card::CloseChannel(m_lChannel.exchange(decoder_card::NO_CHANNEL));
    return RAVO_OK;
}

uint32_t CHardDecoderEgress::StartEgress(const CBusiness&) {
    if (m_lChannel == decoder_card::NO_CHANNEL) return RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT;
    if (!decoder_card::StartDecode(m_lChannel)) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_DECODER_FAILED, "CHardDecoderEgress::StartEgress StartDecode Failed.");
    }
    if (const uint32_t result = StartThread("card feed", {})) return result;
    m_bIsRunning = true;
    return RAVO_OK;
}

// Stops the feeding before the decoding. The channel is kept, so StartEgress can follow without a
// new Init.
uint32_t CHardDecoderEgress::StopEgress() {
    m_bIsRunning = false;
    StopThread();
    if (m_lChannel != decoder_card::NO_CHANNEL) decoder_card::StopDecode(m_lChannel);
    return RAVO_OK;
}

uint32_t CHardDecoderEgress::InsertBuffer(ByteView frame) {
    // A frame that the card refuses is lost to this monitor only.
    return decoder_card::InputFrame(m_lChannel, frame) ? RAVO_OK : RAVO_ERROR_IEGRESS_DECODER_FAILED;
}

uint32_t CHardDecoderEgress::CardCall(const char* pszOperation, bool (*pCall)(int32_t)) {
    // One copy serves the check, the call and the message, since Release on another thread may
    // change m_lChannel between them.
    const int32_t lChannel = m_lChannel;
    if (lChannel == decoder_card::NO_CHANNEL) return RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT;
    if (!pCall(lChannel)) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_DECODER_FAILED, "CHardDecoderEgress::%s Failed. Channel=%d", pszOperation,
                          lChannel);
    }
    return RAVO_OK;
}

uint32_t CHardDecoderEgress::StartAudio() {
    return CardCall(__func__, decoder_card::StartAudio);
}

uint32_t CHardDecoderEgress::StopAudio() {
    return CardCall(__func__, decoder_card::StopAudio);
}

uint32_t CHardDecoderEgress::SetAudioVolume(uint32_t ulVolume) {
    const int32_t lChannel = m_lChannel;
    if (lChannel == decoder_card::NO_CHANNEL) return RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT;
    if (!decoder_card::SetVolume(lChannel, ulVolume)) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_DECODER_FAILED,
                          "CHardDecoderEgress::SetAudioVolume Failed. Channel=%d Volume=%u", lChannel, ulVolume);
    }
    return RAVO_OK;
}
