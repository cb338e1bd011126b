#pragma once

#include <atomic>

#include "middleware/media/decoder_card.h"
#include "middleware/media/egress.h"

/// The egress has no channel of the decoder card: Init has not run, or Release has.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT = 0xA000;

/// Shows a stream on a monitor output of the decoder card: Init takes one of the card's channels and Release
/// gives it back. The sound requests may come from any thread.
class CHardDecoderEgress final : public CEgress {
public:
    CHardDecoderEgress() : CEgress(enHardDecoderEgress) {}
    ~CHardDecoderEgress() override;

    uint32_t Init(const CBusiness& business, const INIT_PARAM_INFO& param) override;
    uint32_t Release() override;
    uint32_t StartEgress(const CBusiness& business) override;
    uint32_t StopEgress() override;
    uint32_t InsertBuffer(ByteView frame) override;

    // 0, RAVO_ERROR_IEGRESS_HARD_DECODER_NOT_INIT, or RAVO_ERROR_IEGRESS_DECODER_FAILED when the card refuses.
    uint32_t StartAudio();
    uint32_t StopAudio();
    uint32_t SetAudioVolume(uint32_t ulVolume);

    /// The card's channel, decoder_card::NO_CHANNEL without one.
    int32_t GetChannel() const { return m_lChannel; }

private:
    uint32_t CardCall(const char* pszOperation, bool (*pCall)(int32_t));

    std::atomic<int32_t> m_lChannel = decoder_card::NO_CHANNEL;
};
