#include "middleware/routing/rda_attr.h"

#include <optional>

#include "middleware/routing/rda_log.h"
#include "platform/text/bytes.h"
#include "platform/text/text.h"

namespace {

using FixedText = CRDAMsgAttr::FixedText;
using Text = CRDAMsgAttr::Text;

std::span<char> WithoutTerminator(std::span<char> field) {
    return field.first(field.size() - 1);
}

struct CValueEncoder {
    void operator()(const uint8_t* pValue) const { writer.U8(*pValue); }
    void operator()(const uint16_t* pValue) const { writer.U16BE(*pValue); }
    void operator()(const uint32_t* pValue) const { writer.U32BE(*pValue); }
    void operator()(FixedText text) const { writer.Text(FieldText(text.field), text.field.size() - 1); }
    void operator()(Text text) const { writer.Bytes(AsBytes(FieldText(text.field))); }
    void operator()(const RDA_CHANNELS_INFO* pInfo) const {
        writer.U16BE(pInfo->Channels().size());
        for (const auto& channel : pInfo->Channels()) {
            writer.U16BE(channel.usChannelNo).Text(FieldText(channel.szChannelName), sizeof channel.szChannelName - 1);
        }
    }

    CByteWriter& writer;
};

/// The reader spans one value; each operator tells whether that value was well-formed.
struct CValueDecoder {
    bool operator()(uint8_t* pValue) {
        *pValue = reader.U8();
        return IsUsedUp();
    }
    bool operator()(uint16_t* pValue) {
        *pValue = reader.U16BE();
        return IsUsedUp();
    }
    bool operator()(uint32_t* pValue) {
        *pValue = reader.U32BE();
        return IsUsedUp();
    }
    bool operator()(FixedText text) {
        reader.CopyTo(WithoutTerminator(text.field));
        return IsUsedUp();
    }
    bool operator()(Text text) {
        reader.CopyTo(WithoutTerminator(text.field));
        return reader.Remaining() == 0;
    }
    bool operator()(RDA_CHANNELS_INFO* pInfo) {
        const uint16_t count = reader.U16BE();
        if (count > RDA_MAX_CHANNELS) return false;
        pInfo->usChannelNum = count;
        for (auto& channel : std::span(pInfo->stChannels).first(count)) {
            channel.usChannelNo = reader.U16BE();
            reader.CopyTo(WithoutTerminator(channel.szChannelName));
        }
        return reader.Ok();
    }

    bool IsUsedUp() const { return reader.Ok() && reader.Remaining() == 0; }

    CByteReader reader;
};

/// The data type code of a value, as the log names it, and the value's length where it is fixed.
struct CValueType {
    uint32_t ulDataType;
    std::optional<size_t> length;
};

struct CValueTyper {
    CValueType operator()(const uint8_t*) const { return {1, sizeof(uint8_t)}; }
    CValueType operator()(const uint16_t*) const { return {3, sizeof(uint16_t)}; }
    CValueType operator()(const uint32_t*) const { return {5, sizeof(uint32_t)}; }
    CValueType operator()(Text) const { return {6, std::nullopt}; }
    CValueType operator()(FixedText text) const { return {8, text.field.size() - 1}; }
    CValueType operator()(const RDA_CHANNELS_INFO*) const { return {9, std::nullopt}; }
};

struct CValuePrinter {
    void operator()(const std::integral auto* pValue) const {
        // Signed in decimal: an ErrorCode of 0xFFFFFFFF reads -1.
        LOG_INFO("%s Value[%d, 0x%x]", head.c_str(), static_cast<int32_t>(*pValue), uint32_t{*pValue});
    }
    void operator()(FixedText text) const { (*this)(Text{text.field}); }
    void operator()(Text text) const { LOG_INFO("%s Value[%s]", head.c_str(), PeerText(text.field).c_str()); }
    void operator()(const RDA_CHANNELS_INFO* pInfo) const {
        LOG_INFO("%s ChannelsInfo:  ChannelNum %d", head.c_str(), pInfo->usChannelNum);
        for (const auto& channel : pInfo->Channels()) {
            LOG_INFO("         ChannelInfo  %d,  %s", channel.usChannelNo, PeerText(channel.szChannelName).c_str());
        }
    }

    std::string head;
};

std::vector<uint8_t> EncodeAttrValue(const CRDAMsgAttr& attr) {
    std::vector<uint8_t> value;
    CByteWriter writer(value);
    std::visit(CValueEncoder{writer}, attr.m_pValue);
    return value;
}

}  // namespace

void CRDAMsgAttrMgr::EncodeBody(CByteWriter& writer) const {
    for (const CRDAMsgAttr& attr : m_attrs) {
        const std::vector<uint8_t> value = EncodeAttrValue(attr);
        writer.U16BE(attr.m_usTag).U16BE(TLV_HEAD_LENGTH + value.size()).Bytes(value);
    }
}

bool CRDAMsgAttrMgr::DecodeBody(std::span<const uint8_t> body, Lengths* pReceived) const {
    constexpr int32_t FAILED = -1;
    std::vector<CRDAMsgAttr> missing = m_attrs;
    for (CByteReader reader(body); reader.Remaining() > 0;) {
        const size_t at = reader.Position();
        if (reader.Remaining() < TLV_HEAD_LENGTH) {
            LOG_CODEC_ERROR("CRDAMsgAttrMgr::DecodeBody, fail the rest length(0x%04zx) <= TLV_HEAD_LENGTH(0x%04zx)",
                            reader.Remaining(), TLV_HEAD_LENGTH);
            return false;
        }
        const uint16_t tag = reader.U16BE();
        const uint16_t length = reader.U16BE();
        if (length < TLV_HEAD_LENGTH || length - TLV_HEAD_LENGTH > reader.Remaining()) {
            LOG_CODEC_ERROR("CRDAMsgAttrMgr::DecodeBody, fail usTag(0x%04x) has a bad length(0x%04x)", tag, length);
            return false;
        }
        const ByteView value = reader.Bytes(length - TLV_HEAD_LENGTH);
        const auto attr = std::ranges::find(m_attrs, tag, &CRDAMsgAttr::m_usTag);
        if (attr == m_attrs.end()) continue;

        const CValueType type = std::visit(CValueTyper{}, attr->m_pValue);
        if (type.length && length != TLV_HEAD_LENGTH + *type.length) {
            LOG_CODEC_ERROR(
                "CRDAMsgAttr::DecodeAttrTL Fail  ulUsedLength(0x%04x)!= m_usLength(0x%04zx),datatype(0x%04x).", length,
                TLV_HEAD_LENGTH + *type.length, type.ulDataType);
        }
        const bool isFirst = std::erase_if(missing, [&](const CRDAMsgAttr& a) { return a.m_usTag == tag; }) > 0;
        if (!isFirst || !std::visit(CValueDecoder{CByteReader(value)}, attr->m_pValue)) {
            LOG_CODEC_ERROR("CRDAMsgAttrMgr::DecodeAttr() fail! pBuffer(0x%04zx),error code(0x%04x)", at, FAILED);
            return false;
        }
        if (pReceived) (*pReceived)[tag] = length;
    }
    if (missing.empty()) return true;
    LOG_CODEC_ERROR("CRDAMsgAttrMgr::DecodeAttr, fail RDAMsgAttr(%.32s) is not decoded,errorcode(0x%04x).",
                    missing.front().m_szName, FAILED);
    return false;
}

void CRDAMsgAttrMgr::Print(const Lengths& received) const {
    for (const CRDAMsgAttr& attr : m_attrs) {
        const auto came = received.find(attr.m_usTag);
        const size_t length = came != received.end() ? came->second : TLV_HEAD_LENGTH + EncodeAttrValue(attr).size();
        std::visit(CValuePrinter{Format("Tag[0x%x, %s] Length[%zu]", attr.m_usTag, attr.m_szName, length)},
                   attr.m_pValue);
    }
}
