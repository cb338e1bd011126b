#include "middleware/runtime/log.h"
#include "middleware/runtime/md5.h"
#include "middleware/signalling/access_packet.h"
#include "platform/text/text.h"

namespace {

constexpr uint16_t TLV_LOCAL_IP = 0x0001;
constexpr uint16_t TLV_HEART_BEAT = 0x0011;
constexpr uint16_t TLV_SERVER_TIME = 0x0012;
constexpr uint16_t TLV_ACCESS_NODES = 0x800C;
constexpr size_t TLV_HEAD_SIZE = 4;

constexpr size_t NAME_SIZE = 30;
constexpr size_t PASSWORD_SIZE = 64;
constexpr size_t ACCESS_NODE_SIZE = 335;
constexpr size_t SMS_URL_SIZE = 64;
constexpr uint16_t ID_TYPE_DEVICE = 1;

constexpr KRO_ERROR_MAPPING ERROR_TABLE[] = {{0x68, 0x141},  {0x82, 0x8E},   {0x3EA, 0x145}, {0x3EB, 0x146},
                                             {0x3EC, 0x147}, {0x3ED, 0x148}, {0x3EE, 0x149}, {0x3EF, 0x14A}};

/// The digest is unsalted because that is what the server compares.
std::string EncryptPass(std::span<const char> password) {
    std::string digits;
    for (const uint8_t byte : CMD5::GetDigest(AsBytes(FieldText(password)))) digits += Format("%02x", byte);
    return digits;
}

/// The login and the password change begin alike.
CByteWriter WriteCredentials(CByteWriter body, std::span<const char> user, std::span<const char> password,
                             std::span<const char> domain) {
    body.Text(FieldText(user), NAME_SIZE).Text(EncryptPass(password), PASSWORD_SIZE);
    return body.Text(FieldText(domain), NAME_SIZE);
}

void ParseLoginRespTLV(ByteView area, LOGIN_INFO& info) {
    const auto list = FindTLV(area, TLV_ACCESS_NODES);
    if (!list) return LOG_ERROR("ParseLoginRespTLV End. TLV Len is Error!");
    if (list->size() % ACCESS_NODE_SIZE != 0) return;

    LOG_DEBUG("There are 0x%04zx Record.", list->size() / ACCESS_NODE_SIZE);
    const std::span nodes(info.pAccessNodeBuf, std::min(list->size() / ACCESS_NODE_SIZE, MAX_ACCESS_NODES));
    CByteReader reader(*list);
    for (size_t i = 0; i < nodes.size(); ++i) {
        ACCESS_NODE_INFO& node = nodes[i];
        ReadTerminated(reader, node.AccessName);
        ReadTerminated(reader, node.ZoneInfo);
        ReadTerminated(reader, node.AccessIP);
        ReadTerminated(reader, node.AccessDesc);
        LOG_DEBUG("ParseLoginRespTLV,the %zu Node Info:!AccessName:%sZoneInfo:%sAccessIP:%sAccessDesc:%s", i,
                  node.AccessName, node.ZoneInfo, node.AccessIP, node.AccessDesc);
    }
    info.ulAccessNodeNum = nodes.size();
    info.ulAccessNodeLen = nodes.size_bytes();
}

}  // namespace

void CKroAccessPacket::CreateErrorRespPacket(CKroPacket& packet, uint16_t usReqType, uint32_t ulRespCode) {
    LOG_INFO("CreateErrorRespPacket Start. ReqType = 0x%04X. RespCode = 0x%04X.", usReqType, ulRespCode);
    packet.Begin(MSG_ERROR_RESP).U16(usReqType).U32(ulRespCode);
    LOG_INFO("CreateErrorRespPacket End. ReqType = 0x%04X. RespCode = 0x%04X.", usReqType, ulRespCode);
}

uint32_t CKroAccessPacket::ParseErrorResp(const CKroPacket& answer, uint32_t ulDefault) {
    LOG_INFO("ParseErrorResp Start.");
    const auto [usRequestType, ulErrorCode] = answer.ErrorFields();
    LOG_INFO("Standard Error Resp. TransNum is 0x%04X. RequestMsgType is 0x%04X. ErrCode is 0x%04X.",
             answer.GetTransNum(), usRequestType, ulErrorCode);
    uint32_t result = ulDefault;
    if (answer.GetMsgType() == MSG_ERROR_RESP)
        result = ulErrorCode == 0 ? RAVO_OK : ConvertErrorCode(ulErrorCode, ulDefault);
    LOG_INFO("ParseErrorResp End. Result is 0x%04X.", result);
    return result;
}

uint32_t CKroAccessPacket::ConvertErrorCode(uint32_t ulServerCode, uint32_t ulDefault) {
    return ::ConvertErrorCode(ERROR_TABLE, ulServerCode, ulDefault);
}

void CKroAccessPacket::CreateLoginPacket(CKroPacket& packet, const LOGIN_INFO& info, uint32_t ulLocalIP) {
    const CCodecCall call(__func__);
    CByteWriter body =
        WriteCredentials(packet.BeginWithoutSession(MSG_LOGIN), info.szUserName, info.szPassword, info.szDomain);
    SetTLV(body.U8(info.ucLoginFlag), TLV_LOCAL_IP, 4).U32(ulLocalIP);
}

uint32_t CKroAccessPacket::ParseLoginResp(const CKroPacket& answer, LOGIN_INFO& info) {
    const CCodecCall call(__func__);
    if (const auto code = answer.StandardResp("Login")) return *code != 0 ? *code : KRO_ERROR_FAILED;
    if (answer.GetDataLen() < KRO_BODY_OFFSET) return KRO_ERROR_FAILED;

    CByteReader session = answer.At(KRO_HEADER_SIZE);
    ReadTerminated(session, info.szSessionID);
    if (const ByteView area = answer.From(KRO_BODY_OFFSET); !area.empty() && info.pAccessNodeBuf) {
        ParseLoginRespTLV(area, info);
    }
    return RAVO_OK;
}

void CKroAccessPacket::CreateLogOutPacket(CKroPacket& packet) {
    const CCodecCall call(__func__);
    packet.Begin(MSG_LOGOUT);
}

void CKroAccessPacket::CreateHeartBeatPacket(CKroPacket& packet) {
    const CCodecCall call(__func__);
    CByteWriter body = packet.BeginWithoutSession(MSG_HEART_BEAT);
    SetTLV(body, TLV_HEART_BEAT, 1).U8(1);
}

SERVER_TIME_INFO CKroAccessPacket::ParseHeartBeatPacket(const CKroPacket& report) {
    const CCodecCall call(__func__);
    LOG_DEBUG(
        "The message of HeartBeatRsp:pResp->MsgType is 0x%04xpResp->ProtocolVersion is 0x%04xpResp->TransactionNo is "
        "0x%04xpResp->PacketLength is 0x%04x",
        report.GetMsgType(), report.At(0).U16(), report.GetTransNum(), report.At(CKroFramer::LENGTH_OFFSET).U16());
    const ByteView firstElement = report.At(KRO_HEADER_SIZE).Bytes(TLV_HEAD_SIZE + 4);
    const auto time = GetValueOfTLV(firstElement, TLV_SERVER_TIME, 4);
    return {time ? CByteReader(*time).U32BE() : 0};
}

void CKroAccessPacket::CreateCheckVersionPacket(CKroPacket& packet, const CHECK_VERSION_INFO& info) {
    const CCodecCall call(__func__);
    packet.BeginWithoutSession(MSG_CHECK_VERSION).U8(0).Text(FieldText(info.szVersion), sizeof info.szVersion);
}

uint32_t CKroAccessPacket::ParseCheckVersionResp(const CKroPacket& answer, CHECK_VERSION_INFO& info) {
    const CCodecCall call(__func__);
    if (answer.StandardResp("CheckNewVersion")) return KRO_ERROR_CHECK_VERSION;
    CByteReader body = answer.At(KRO_HEADER_SIZE);
    info.ucResult = body.U8();
    if (const bool bTextsFollow = info.ucResult == 1 || info.ucResult == 2; bTextsFollow) {
        SetField(info.szLink, body.Text(body.U16()));
        SetField(info.szMessage, body.Text(body.U16()));
    }
    return RAVO_OK;
}

void CKroAccessPacket::CreateChangeUserPassWDPacket(CKroPacket& packet, const IPI_CHANGEUSERPASSWD& info) {
    const CCodecCall call(__func__);
    WriteCredentials(packet.Begin(MSG_CHANGE_PASSWORD), info.szUserName, info.szOldPassword, info.szDomain)
        .Text(EncryptPass(info.szNewPassword), PASSWORD_SIZE);
}

uint32_t CKroAccessPacket::ParseChangeUserPassWDPacket(const CKroPacket& answer) {
    const CCodecCall call(__func__);
    const uint32_t result =
        answer.StandardResp("ChangeUserPassWD").value_or(0) == 0 ? RAVO_OK : KRO_ERROR_CHANGE_PASSWORD;
    LOG_INFO("ParseChangeUserPassWDPacket Result is 0x%04X", result);
    return result;
}

void CKroAccessPacket::CreateGetSMSInfoPacket(CKroPacket& packet) {
    const CCodecCall call(__func__);
    packet.Begin(MSG_GET_SMS_INFO);
}

uint32_t CKroAccessPacket::ParseGetSMSInfoResp(const CKroPacket& answer, IPI_GETSMSINFO& info) {
    if (answer.GetMsgType() != MSG_GET_SMS_INFO_RESP) {
        LOG_ERROR("GetSMSInfoResp Failed, pResp->MsgType is 0x%04x", answer.GetMsgType());
        return KRO_ERROR_SMS_INFO;
    }
    if (answer.GetDataLen() <= KRO_BODY_OFFSET) {
        LOG_WARNING("Packet Not contain TLV on CKroAccessPacket::ParseGetSMSInfoResp");
        return RAVO_OK;
    }
    CByteReader body = answer.Body();
    const uint16_t usType = body.U16BE();
    const uint16_t usLength = body.U16BE();
    LOG_DEBUG("GetSMSInfoResp TLV Type is 0x%04X. Length is %u.", usType, usLength);
    // The address's own bytes, whole or not; the last byte of the field stays the caller's terminator.
    const ByteView rest = answer.From(body.Position());
    const ByteView url = rest.first(std::min(rest.size(), SMS_URL_SIZE));
    const std::span<char> field(info.pszSMSURL, SMS_URL_SIZE);
    std::ranges::fill(field, '\0');
    std::ranges::copy(url.begin(), std::ranges::find(url, 0), field.begin());
    LOG_INFO("SMS URL is %.64s on CKroAccessPacket::ParseGetSMSInfoResp", info.pszSMSURL);
    return RAVO_OK;
}

STATUS_NOTIFY_INFO CKroAccessPacket::ParseStatusNotifyPacket(const CKroPacket& report) {
    const CCodecCall call(__func__);
    CByteReader body = report.Body();
    STATUS_NOTIFY_INFO info{.Status = body.U16(), .IDType = body.U16()};
    if (info.IDType == ID_TYPE_DEVICE) SetField(info.NotifyID, body.Text(RAVO_ID_LEN));
    LOG_INFO("ParseStatusNotifyPacket End. Status is 0x%04X. IDType is %d. NotifyID is %.20s.", info.Status,
             info.IDType, info.NotifyID);
    return info;
}
