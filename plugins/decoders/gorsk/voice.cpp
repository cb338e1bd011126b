#include "plugins/decoders/gorsk/voice.h"

#include "plugins/decoders/gorsk/amr.h"

namespace {

constexpr uint8_t FIRST_AMR_CODEC = 8, LAST_AMR_CODEC = 9;
constexpr uint32_t MAX_VOICE_FRAME = 1023;

}  // namespace

void CGorskVoice::Decode(const GORSK_FRAME& frame, const Output& output) {
    if (frame.header.audioCodec != m_codec && !Select(frame.header.audioCodec)) return;
    CByteReader reader(frame.data);
    for (auto count = static_cast<int32_t>(reader.U32()); count > 0; --count) {
        const ByteView coded = reader.Bytes(reader.U32());
        if (!reader.Ok() || coded.empty() || coded.size() > MAX_VOICE_FRAME) return;
        // A voice frame that cannot be decoded is left out; its length still leads to the next one.
        const auto samples =
            m_amrState ? DecodeAmr(coded, frame.header.amrPacking) : m_decoder.QO_VOICE_DecodeFrame(coded);
        if (!samples.empty()) output(samples);
    }
}

bool CGorskVoice::Select(uint8_t codec) {
    if (codec > LAST_AMR_CODEC) return false;
    m_amrState.reset();
    if (void* state = nullptr; codec >= FIRST_AMR_CODEC && AMR_Decode_Init(&state) == 0) {
        m_amrState.reset(state, [](void* ended) { AMR_Decode_Exit(&ended); });
    }
    m_codec = m_amrState || m_decoder.QO_VOICE_DecReset(codec) ? codec : 0;
    return m_codec != 0;
}

std::vector<int16_t> CGorskVoice::DecodeAmr(ByteView coded, uint8_t packing) {
    // An error code is far above any size.
    if (AMR_Get_Length(packing, coded[0]) >= coded.size()) return {};
    std::vector<int16_t> samples(AMR_FRAME_SAMPLES);
    AMR_Decode_Frame(m_amrState.get(), coded.data(), samples.data(), packing);
    return samples;
}
