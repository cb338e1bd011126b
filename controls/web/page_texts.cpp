#include "controls/web/page_texts.h"

#include <ctime>

#include "controls/web/device_parameters.h"
#include "platform/text/text.h"

namespace {

constexpr char USER_RIGHT[] = "0x0007";

/// An element around content that is XML already.
std::string Tag(const std::string& name, const std::string& content) {
    return '<' + name + '>' + content + "</" + name + '>';
}

std::string Number(const std::string& name, int32_t value) {
    return Tag(name, std::to_string(value));
}

std::string Text(const std::string& name, std::span<const char> field) {
    return Tag(name, XmlEscape(PlainText(field)));
}

std::string ID(const std::string& name, const char* id) {
    return Text(name, {id, RAVO_ID_LEN});
}

std::string Time(const std::string& name, std::time_t time) {
    std::tm local{};
    char text[RAVO_TIME_LEN + 1] = "";
    if (localtime_r(&time, &local)) std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return Tag(name, text);
}

std::string CData(std::string text) {
    // The section's own end mark is carried across two sections.
    constexpr std::string_view END = "]]>", SPLIT_END = "]]]]><![CDATA[>";
    for (size_t at = 0; (at = text.find(END, at)) != text.npos; at += SPLIT_END.size()) {
        text.replace(at, END.size(), SPLIT_END);
    }
    return "<![CDATA[" + text + "]]>";
}

std::string Join(const auto& items, auto toText) {
    std::string text;
    for (const auto& item : items) text += toText(item);
    return text;
}

/// The form of most answers: the result and, if it is 0, the rest.
std::string Answer(const std::string& name, int32_t result, auto rest) {
    return Tag(name, Number("ret", result) + (result == 0 ? rest() : std::string()));
}

/// The entries of a query's answer, which differ in size; as many of them as lie inside the buffer.
template <ListHead Head>
std::vector<const Head*> PageEntries(const IPI_QUERYRECORD& answer) {
    std::vector<const Head*> entries;
    std::span<const uint8_t> rest(answer.pInfoBuf, answer.ulBufLen);
    while (entries.size() < answer.ulCurPageDevCount && rest.size() >= sizeof(Head)) {
        const auto* head = reinterpret_cast<const Head*>(rest.data());
        const size_t size = sizeof(Head) + head->Count() * sizeof(typename Head::Entry);
        if (size > rest.size()) break;
        entries.push_back(head);
        rest = rest.subspan(size);
    }
    return entries;
}

std::string PageHead(const IPI_QUERYRECORD& answer) {
    return Number("curpage", answer.ulPageIndex) + Number("curpagedevcnt", answer.ulCurPageDevCount);
}

std::string FileText(const RECORD_FILE_ENTRY* file) {
    const auto section = [](const RECORD_SECTION& span) {
        return Tag("section", Text("starttime", span.szStartTime) + Text("endtime", span.szEndTime));
    };
    return Tag("file", ID("id", file->szCameraID) + Join(Entries(*file), section));
}

std::string DeviceEventsText(const RECORD_EVENT_ENTRY* device) {
    const auto info = [](const RECORD_EVENT& event) {
        return Tag("eventinfo", Text("eventtime", event.szEventTime) + Text("starttime", event.szStartTime) +
                                    Text("endtime", event.szEndTime) +
                                    Number("eventtype", static_cast<int8_t>(event.ucEventType)) +
                                    Text("des", event.szDescription));
    };
    return Tag("event", ID("id", device->szDeviceID) + Join(Entries(*device), info));
}

std::string ParameterText(DEVICE_PARAM_CONFIG& config, uint16_t type) {
    std::string value;
    if (const auto number = GetNumberParameter(config, type)) {
        value = std::to_string(*number);
    } else if (const std::span<char> field = TextParameter(config, type); !field.empty()) {
        value = CData(PlainText(field.first(field.size() - 1)));
    } else {
        return {};
    }
    return Tag("parameter", Number("parameterType", type) + Tag("parameterValue", value));
}

std::string ConsoleRequestHead(const auto& request) {
    return Number("ReqNo", request.ulReqNo) + Number("ReqType", request.ulReqType) + ID("DeviceID", request.szDeviceID);
}

}  // namespace

std::string PlainText(std::span<const char> field) {
    const std::string_view text = FieldText(field);
    size_t whole = 0;
    while (whole < text.size()) {
        const bool cutInHalf = whole + 1 == text.size() && static_cast<uint8_t>(text[whole]) >= 0x80;
        if (cutInHalf) break;
        whole += GbkCharSize(text, whole);
    }
    return GbkToUtf8(text.substr(0, whole));
}

std::string PlainID(const char* id) {
    return PlainText({id, RAVO_ID_LEN});
}

std::string ErrorText(int32_t result) {
    return "error:" + std::to_string(result);
}

std::string VersionCheckText(const IPI_CHECKNEWVERSION& answer) {
    return Tag("checkret",
               Number("code", answer.ucResult) + Text("link", answer.szLink) + Text("msg", answer.szMessage));
}

std::string LoginRightText(int32_t result) {
    return Tag("loginResult", Number("returnCode", result) + Tag("userRight", result == 0 ? USER_RIGHT : "0"));
}

std::string LoginAccessText(int32_t result, std::span<const ACCESS_NODE_INFO> servers) {
    const auto info = [](const ACCESS_NODE_INFO& server) {
        return Tag("accessInfo", Text("accessName", server.AccessName) + Text("zoneInfo", server.ZoneInfo) +
                                     Text("accessIP", server.AccessIP) + Text("accessDesc", server.AccessDesc));
    };
    std::string content = Number("returnCode", result);
    if (result == 0) content += Tag("userRight", USER_RIGHT) + Tag("accessInfoList", Join(servers, info));
    return Tag("loginResult", content);
}

std::string SMSInfoText(int32_t result, const IPI_GETSMSINFO& answer) {
    return Tag("SMSInfo", Number("ret", result) + (result == 0 ? Text("URL", answer.pszSMSURL) : Tag("URL", "")));
}

std::string ConfigurationsText(int32_t result, const IPI_GETCONFIGURATIONS& answer) {
    const auto config = [](uint32_t type, uint32_t value) {
        return Tag("config", Number("configType", type) + Number("configValue", value));
    };
    return Answer("configurations", result, [&] {
        return config(RAVO_CONFIG_TYPE_LOCALRECORD_LIMIT_TYPE, answer.LocalRecordLimitType) +
               config(RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND, answer.LocalRecordMaxSecond) +
               config(RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE, answer.LocalRecordMaxSize);
    });
}

std::string DeviceListText(std::span<const DEVICE_NODE_INFO> devices) {
    const auto element = [](const DEVICE_NODE_INFO& device) {
        const std::string parent = PlainID(device.szParentID);
        return Format(R"(<device id="%s" parentid="%s" name="%s" nodetype="%d" devicetype="%d" status="0x%x" />)",
                      XmlEscape(PlainID(device.szDeviceID)).c_str(),
                      parent == ROOT_GROUP_ID ? "" : XmlEscape(parent).c_str(),
                      XmlEscape(PlainText({device.szName, RAVO_NAME_LEN})).c_str(), device.ulNodeType,
                      device.ulDeviceType, device.ucStatus);
    };
    return Tag("devicelist", Join(devices, element));
}

std::string DeviceParametersText(int32_t result, const IPI_DEVICEPARAMETERS& answer) {
    return Answer("deviceParameterlist", result, [&] {
        DEVICE_PARAM_CONFIG config = answer.stConfig;
        std::string text;
        for (size_t i = 0; i < answer.ucParamCount; ++i) text += ParameterText(config, answer.usParamType[i]);
        return text;
    });
}

std::string MotionDetectText(int32_t result, const IPI_CAMERAMOTIONDETECT& answer) {
    return Answer("cameraMotionDetectParamters", result, [&] {
        std::string cells = Join(answer.motionDetectMatrix, [](uint8_t cell) { return std::to_string(cell) + ','; });
        cells.pop_back();
        return Number("detectType", answer.detectType) + Number("alarmStartBlocks", answer.alarmStartBlocks) +
               Number("alarmStopBlocks", answer.alarmStopBlocks) + Tag("motionDetectMatrix", cells);
    });
}

std::string FileListText(const IPI_QUERYRECORD& answer) {
    const auto files = PageEntries<RECORD_FILE_ENTRY>(answer);
    // A platform that has found nothing may answer with an entry without sections.
    const bool found = !files.empty() && files.front()->Count() > 0;
    return Tag("filelist", PageHead(answer) + Number("curpagefilecnt", found ? answer.ulCurPageCount : 0) +
                               Number("totalfile", found ? answer.ulTotalCount : 0) +
                               Number("totalpage", answer.ulTotalPage) + Join(files, FileText));
}

std::string EventListText(const IPI_QUERYEVENTRECORD& answer) {
    return Tag("eventlist", PageHead(answer) + Number("curpageeventcnt", answer.ulCurPageCount) +
                                Number("totalevents", answer.ulTotalCount) + Number("totalpage", answer.ulTotalPage) +
                                Join(PageEntries<RECORD_EVENT_ENTRY>(answer), DeviceEventsText));
}

std::string ManualRecordListText(int32_t result, const RAVO_RECORD_STATUS_LIST& answer) {
    const auto element = [](const MANUAL_RECORD_INFO& record) {
        return Tag("record", Number("id", record.RecordID) + ID("devid", record.DeviceID) +
                                 Time("starttime", record.StartTime) + Time("stoptime", record.EndTime) +
                                 Number("type", record.RecordType) + Number("status", record.RecordStatus));
    };
    return Answer("recordlist", result, [&] { return Join(Entries(answer), element); });
}

std::string LocalRecordText(int32_t result, const IPI_PREPLAYLOCALRECORD& answer) {
    const auto section = [](const RECORD_TIME_SPAN& span) {
        return Tag("section", Time("starttime", span.ulStartTime) + Time("stoptime", span.ulEndTime));
    };
    return Answer("record", result, [&] {
        return Number("supportBackPlay", answer.ulSupportBackPlay) + Number("encodeType", answer.ulEncodeType) +
               Number("sectionCount", answer.ulSectionCount) +
               Join(std::span(+answer.pSectionInfoBuf, answer.ulSectionCount), section);
    });
}

std::string DownloadText(int32_t result, int32_t businessID) {
    return Tag("startRecordDownload", Number("ret", result) + Number("businessHandle", result == 0 ? businessID : 0));
}

std::string BusinessInfoText(int32_t result, int32_t businessID) {
    return Tag("BusinessInfo", Number("ret", result) + Number("BusinessID", result == 0 ? businessID : 0));
}

std::string DecoderText(const HARD_DECODE_INFO& decoder) {
    const auto info = [](const DECODER_CHANNEL_INFO& channel) {
        return Tag("channelinfo", Number("channelno", channel.lChannelID) + Text("channename", channel.pszChannelName));
    };
    const size_t channels = std::min<size_t>(decoder.ulChannelNum, std::size(decoder.stChannelInfo));
    return Tag("decoderinfo",
               ID("decoderid", decoder.pszDecoderID) + Number("decodertype", decoder.ulDecoderType) +
                   Text("decoderip", decoder.pszDecoderIP) + Text("decodername", decoder.pszDecoderName) +
                   Number("channelnum", decoder.ulChannelNum) + Join(std::span(decoder.stChannelInfo, channels), info));
}

std::string RecordLimitText(int32_t hWnd, const LOCAL_RECORD_LIMIT_INFO& limit) {
    std::string content = Number("hWnd", hWnd);
    const std::string type = Number("LocalRecordLimitType", limit.ulLimitType);
    if (limit.ulLimitType == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND) {
        content += type + Number("LocalRecordMaxSecond", limit.ulMaxSecond);
    } else if (limit.ulLimitType == RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE) {
        content += type + Number("LocalRecordMaxSize", limit.ulMaxSize);
    }
    return Tag("MsgInfo", content);
}

std::string MediaInfoText(int32_t hWnd, const MEDIA_BASIC_INFO& info) {
    return Tag("BasicMediaInfo", Number("Hwnd", hWnd) + Number("Protocol", info.ProtocolType) +
                                     Number("TotalFrame", info.TotalFrame) + Number("RecvFrame", info.RecvFrame) +
                                     Number("TotalPack", info.TotalPacket) + Number("RecvPack", info.RecvPacket) +
                                     Tag("TotalData", Format("%f", info.RecvTotalData)) +
                                     Tag("BitPerSecond", Format("%f", info.BitperSecond)));
}

std::string StreamFrameText(const STREAM_CALLBACK_INFO& frame, int32_t token) {
    const std::string info = Number("Width", frame.Width) + Number("Height", frame.Height) +
                             Number("Stamp", frame.Stamp) + Number("Type", frame.Type) +
                             Number("FrameRate", frame.FrameRate) + Number("FrameNum", frame.FrameNum);
    return Tag("MsgInfo", Number("BusinessID", frame.BusinessID) + Number("EncodeType", frame.EncodeType) +
                              Number("DataBufAddr", token) + Number("DataBufLen", frame.DataBufLen) +
                              Tag("FrameInfo", info));
}

std::string ReportText(const ASYNC_RESP_INFO& answer) {
    return Tag("MsgInfo", Number("ReqType", answer.ulReqType) + Number("RespCode", answer.ulRespCode));
}

std::string ReportText(const DEVICE_RIGHT_INFO& right) {
    return Tag("MsgInfo", Number("DeviceRight", right.ulDeviceRight) + Number("Flag", right.ulFlag) +
                              ID("DeviceID", right.szDeviceID));
}

std::string ReportText(const ACD_SWITCH_VIDEO_REQ& request) {
    return Tag("MsgInfo", ConsoleRequestHead(request) + ID("DecodeID", request.szDecodeID) +
                              Number("ChannelID", request.ulChannelID));
}

std::string ReportText(const ACD_PTZ_CONTROL_REQ& request) {
    return Tag("MsgInfo", ConsoleRequestHead(request) + Number("ControlCode", request.ulControlCode) +
                              Number("Param", request.lParam));
}
