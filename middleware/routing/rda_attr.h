#pragma once

// The attributes from which the body of a remote-decoder message is made; see docs/remote_decoder.md.

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <variant>
#include <vector>

class CByteWriter;

constexpr size_t TLV_HEAD_LENGTH = 4;
constexpr size_t RDA_MAX_CHANNELS = 16;

struct RDA_CHANNELS_INFO {
    struct CHANNEL {
        uint16_t usChannelNo = 0;
        char szChannelName[33] = {};
    };

    uint16_t usChannelNum = 0;
    CHANNEL stChannels[RDA_MAX_CHANNELS];

    std::span<const CHANNEL> Channels() const { return {stChannels, std::min<size_t>(usChannelNum, RDA_MAX_CHANNELS)}; }
};

/// Ties a tag to the member of a message that holds its value, and so lives no longer than that message.
struct CRDAMsgAttr {
    /// The wire carries the whole field but its terminator.
    struct FixedText {
        std::span<char> field;
    };
    /// The wire carries the characters only.
    struct Text {
        std::span<char> field;
    };

    uint16_t m_usTag;
    const char* m_szName;
    std::variant<uint8_t*, uint16_t*, uint32_t*, FixedText, Text, RDA_CHANNELS_INFO*> m_pValue;
};

/// The attributes of one message, in the order in which they are sent.
class CRDAMsgAttrMgr {
public:
    explicit CRDAMsgAttrMgr(std::vector<CRDAMsgAttr> attrs) : m_attrs(std::move(attrs)) {}

    void EncodeBody(CByteWriter& writer) const;
    /// Each tag's length as it came, for the print of a received message.
    using Lengths = std::map<uint16_t, uint16_t>;

    /// Every attribute must come exactly once, in any order; unknown tags are passed over.
    /// After a failure the members hold whatever was read up to it.
    [[nodiscard]] bool DecodeBody(std::span<const uint8_t> body, Lengths* pReceived = nullptr) const;
    /// With the lengths that came, where a tag has one.
    void Print(const Lengths& received = {}) const;

private:
    std::vector<CRDAMsgAttr> m_attrs;
};

/// Each attribute is the member that a message inherits, with its tag and name.
namespace rda {

struct BusinessID {
    uint32_t m_ulBusinessID = 0;
    CRDAMsgAttr Attr() { return {1, "BusinessID", &m_ulBusinessID}; }
};
struct DecoderID {
    char m_szDecoderID[21] = {};
    CRDAMsgAttr Attr() { return {2, "DecoderID", CRDAMsgAttr::FixedText{m_szDecoderID}}; }
};
struct DecoderName {
    char m_szDecoderName[33] = {};
    CRDAMsgAttr Attr() { return {3, "DecoderName", CRDAMsgAttr::FixedText{m_szDecoderName}}; }
};
struct ChannelNo {
    uint16_t m_usChannelNo = 0;
    CRDAMsgAttr Attr() { return {4, "ChannelNo", &m_usChannelNo}; }
};
struct DecoderType {
    uint32_t m_ulDecoderType = 0;
    CRDAMsgAttr Attr() { return {7, "DecoderType", &m_ulDecoderType}; }
};
struct LensID {
    char m_szLensID[21] = {};
    CRDAMsgAttr Attr() { return {8, "LensID", CRDAMsgAttr::FixedText{m_szLensID}}; }
};
struct TransportProtocol {
    static constexpr uint8_t UDP = 2;
    static constexpr uint8_t TCP = 3;
    uint8_t m_ucTransportProtocol = 0;
    CRDAMsgAttr Attr() { return {9, "TransportProtocol", &m_ucTransportProtocol}; }
};
struct SendMediaPort {
    uint16_t m_usSendMediaPort = 0;
    CRDAMsgAttr Attr() { return {10, "SendMediaPort", &m_usSendMediaPort}; }
};
struct TuneupVolume {
    uint8_t m_ucTuneupVolume = 0;
    CRDAMsgAttr Attr() { return {11, "TuneupVolume", &m_ucTuneupVolume}; }
};
struct ChannelsInfo {
    RDA_CHANNELS_INFO m_stChannelsInfo;
    CRDAMsgAttr Attr() { return {13, "ChannelsInfo", &m_stChannelsInfo}; }
};
struct ErrorCode {
    uint32_t m_ulErrorCode = 0;
    CRDAMsgAttr Attr() { return {14, "ErrorCode", &m_ulErrorCode}; }
};
struct ErrorDescription {
    char m_szErrorDescription[512] = {};
    CRDAMsgAttr Attr() { return {15, "ErrorDescription", CRDAMsgAttr::Text{m_szErrorDescription}}; }
};
struct AudioControl {
    uint8_t m_ucAudioControl = 0;
    CRDAMsgAttr Attr() { return {16, "AudioControl", &m_ucAudioControl}; }
};
struct SendMediaIP {
    char m_szSendMediaIP[512] = {};
    CRDAMsgAttr Attr() { return {17, "SendMediaIP", CRDAMsgAttr::Text{m_szSendMediaIP}}; }
};

}  // namespace rda
