#include "middleware/media/reverse_audio_egress.h"

#include "middleware/media/fail.h"
#include "middleware/media/g722/g722_encoder.h"
#include "middleware/media/media_wire.h"
#include "middleware/media/net_video_receiver.h"

namespace {

/// Devices of this encoder type take G.722.1; all others PCM at half the microphone's rate.
constexpr uint32_t WIDEBAND_ENCODER_TYPE = 0x30;
constexpr uint8_t AUDIO_FORMAT_WIDEBAND = 8;
constexpr uint32_t WIDEBAND_BIT_RATE = 16000;
constexpr size_t WIDEBAND_BLOCK_BYTES = 1280;

/// The socket is the live view's and cannot be shut down to end a wait, so this bounds StopEgress too.
constexpr uint32_t SEND_TIMEOUT_MS = 200;

uint32_t EncodeWideband(ByteView pcm, AUDIO_DATA_FORMAT& format, std::vector<uint8_t>& payload) {
    if (pcm.size() != WIDEBAND_BLOCK_BYTES) {
        return MEDIA_FAIL(RAVO_ERROR_MEMORY_NEW,
                          "Wideband Encode AudioData Length Must Be %zu On CReverseAudioEgress InsertBuffer.",
                          WIDEBAND_BLOCK_BYTES);
    }
    int16_t samples[WIDEBAND_BLOCK_BYTES / sizeof(int16_t)];
    CByteReader reader(pcm);
    for (int16_t& sample : samples) sample = static_cast<int16_t>(reader.U16());

    // Every block is coded from a history of silence, so a lost packet spoils no other.
    uint16_t state[G722_STATE_SIZE / sizeof(uint16_t)];
    const G722_ENCODER_PARAM param{.ulBitRate = WIDEBAND_BIT_RATE, .ulStateSize = sizeof state, .pState = state};
    uint16_t words[std::size(samples)];
    uint32_t ulCodedBytes = 0;
    if (!G722_Encode(G722_EncoderInit(&param), samples, sizeof samples, words, &ulCodedBytes)) {
        return MEDIA_FAIL(RAVO_ERROR_MEMORY_NEW, "G722_Encode Error On CReverseAudioEgress InsertBuffer.");
    }
    CByteWriter writer(payload);
    for (const uint16_t usWord : std::span(words, ulCodedBytes / sizeof(uint16_t))) writer.U16(usWord);
    format.ucFormat = AUDIO_FORMAT_WIDEBAND;
    return RAVO_OK;
}

void HalveSampleRate(ByteView pcm, AUDIO_DATA_FORMAT& format, std::vector<uint8_t>& payload) {
    CByteWriter writer(payload);
    for (CByteReader reader(pcm); reader.Remaining() > 0; reader.Skip(sizeof(int16_t))) writer.U16(reader.U16());
    payload.resize(pcm.size() / 2);
    format.ulSampleRate /= 2;
}

}  // namespace

uint32_t CReverseAudioEgress::SetSocket(std::shared_ptr<CSocket> pSocket) {
    if (!pSocket) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NO_SOCKET, "ulSocket is %d, Invalidate On ReverseAudioEgress SetSocket.",
                          -1);
    }
    m_pSocket = std::move(pSocket);
    return RAVO_OK;
}

uint32_t CReverseAudioEgress::SetEgressType(uint32_t ulEgressType) {
    m_ulEgressType = ulEgressType;
    return RAVO_OK;
}

uint32_t CReverseAudioEgress::SetAudioFormat(const AUDIO_DATA_FORMAT& format) {
    LOG_INFO("SetAudioFormat Start. ucFormat is %d. ulSampleRate is %d. ucBitsPerSample is %d. ucChannel is %d",
             format.ucFormat, format.ulSampleRate, format.ucBitsPerSample, format.ucChannel);
    m_format = format;
    LOG_INFO("SetAudioFormat End.");
    return RAVO_OK;
}

uint32_t CReverseAudioEgress::Init(const CBusiness& business, const INIT_PARAM_INFO&) {
    if (!m_pSocket || !m_format) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NOT_PREPARED,
                          "Socket And AudioDataFormat Must be set Before Init ReverseAudioEgress.");
    }
    if (business.m_lBusinessType != BUSINESS_TYPE_REVERSE_AUDIO_CALL) {
        return MEDIA_FAIL(RAVO_ERROR_BUSINESS_TYPE, "Business isn't Local RealVideo On Init ReverseAudioEgress.");
    }
    const auto* pLive = dynamic_cast<const CRealVideoBusiness*>(&business);
    if (!pLive) {
        return MEDIA_FAIL(RAVO_ERROR_BUSINESS_TYPE, "Convert To RealVideo Business Error On Init ReverseAudioEgress.");
    }
    if (pLive->m_lProtocolType > PROTOCOL_TYPE_TCP) {
        return MEDIA_FAIL(RAVO_ERROR_PARAM, "ProtocolType Invalidate On Init ReverseAudioEgress.");
    }
    m_ulEncoderType = business.m_ulEncodeType;
    // The transport of the live view whose socket it borrows.
    m_lProtocolType = MEDIA_STREAM_PARAM::Live(*pLive).lProtocolType;
    m_PeerAddr = {pLive->m_ulServerIP, pLive->m_usServerPort};
    return StartThread("talk send", {});
}

uint32_t CReverseAudioEgress::Release() {
    // StopEgress has stopped the thread already; this only makes sure that nothing uses the socket any more.
    m_bIsRunning = false;
    JoinThread();
    m_pSocket.reset();
    m_format.reset();
    m_unsent.clear();
    return RAVO_OK;
}

uint32_t CReverseAudioEgress::StartEgress(const CBusiness& business) {
    LOG_INFO("ReverseAudioEgress Start. pBusiness is 0x%4lX.", reinterpret_cast<uintptr_t>(&business));
    m_bIsRunning = true;
    return RAVO_OK;
}

uint32_t CReverseAudioEgress::StopEgress() {
    m_bIsRunning = false;
    StopThread();
    return RAVO_OK;
}

uint32_t CReverseAudioEgress::CheckInsertBuffer(ByteView frame) const {
    if (frame.empty()) return MEDIA_FAIL(RAVO_ERROR_NULL_POINTER, "pBuf is NULL On CReverseAudioEgress InsertBuffer.");
    if (!m_bIsRunning) {
        return MEDIA_FAIL(RAVO_ERROR_IEGRESS_NOT_STARTED,
                          "ReverseAudioEgress Has't Started On ReverseAudioEgress InsertBuffer.");
    }
    // The capture never makes a frame shorter than its header says, but the header is not read beyond the frame.
    const bool bWhole = frame.size() >= FRAME_HEADER_SIZE &&
                        frame.size() - FRAME_HEADER_SIZE >= KRO_MEDIA_FRAME_HEADER::Read(frame).nAudioSize;
    return bWhole ? RAVO_OK : RAVO_ERROR_PARAM;
}

uint32_t CReverseAudioEgress::InsertBuffer(ByteView frame) {
    if (const uint32_t ulResult = CheckInsertBuffer(frame)) {
        return MEDIA_FAIL(ulResult, "CReverseAudioEgress::InsertBuffer Params Error");
    }
    const ByteView pcm = frame.subspan(FRAME_HEADER_SIZE, KRO_MEDIA_FRAME_HEADER::Read(frame).nAudioSize);
    LOG_DEBUG("CReverseAudioEgress InsertBuffer Start.");

    AUDIO_DATA_FORMAT format = *m_format;
    std::vector<uint8_t> payload;
    if (m_ulEncoderType != WIDEBAND_ENCODER_TYPE) {
        HalveSampleRate(pcm, format, payload);
    } else if (const uint32_t ulResult = EncodeWideband(pcm, format, payload)) {
        return ulResult;
    }
    for (CByteReader rest(payload); rest.Remaining() > 0;) {
        if (const uint32_t ulResult =
                SendAudioData(MakeTalkPacket(m_usSequence++, format, rest.Bytes(MAX_TALK_PAYLOAD)))) {
            LOG_ERROR("SendAudioData Error On ReverseAudioEgress InsertBuffer. ErrorCode is 0x%04X.", ulResult);
            return ulResult;
        }
    }
    LOG_DEBUG("CReverseAudioEgress InsertBuffer End.");
    return RAVO_OK;
}

uint32_t CReverseAudioEgress::SendAudioData(std::vector<uint8_t> packet) {
    LOG_DEBUG("ReverseAudioEgress SendAudioData Start.");
    // Gives the count that went out: a datagram to the media server, or a part of the stream.
    const bool bUdp = m_lProtocolType == PROTOCOL_TYPE_UDP;
    const auto send = [&](std::vector<uint8_t>& bytes) {
        const ssize_t lSent =
            std::max<ssize_t>(m_pSocket->Send(bytes, SEND_TIMEOUT_MS, bUdp ? &m_PeerAddr : nullptr), 0);
        bytes.erase(bytes.begin(), bytes.begin() + lSent);
        return lSent;
    };
    if (!m_unsent.empty()) send(m_unsent);
    const bool bBegun = m_unsent.empty() && send(packet) > 0;
    if (bBegun) m_unsent = std::move(packet);

    const bool bSent = bBegun && m_unsent.empty();
    if (!bSent) {
        LOG_ERROR(
            "Send Audio Data Error On CReverseAudioEgress SendAudioData. ProtocleType is %d. ErrorCode is 0x%04X.",
            m_lProtocolType, errno);
    }
    if (!bSent) return RAVO_ERROR_AUDIO_SEND_FAILED;
    LOG_DEBUG("ReverseAudioEgress SendAudioData End.");
    return RAVO_OK;
}
