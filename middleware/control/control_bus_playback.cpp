// Playing the platform's recordings and local files, and downloading.

#include "middleware/control/business_types.h"
#include "middleware/control/control_bus.h"
#include "platform/text/text.h"

namespace {

/// The file type under which the platform sends what it keeps itself as a download.
constexpr uint32_t PLATFORM_DOWNLOAD = 0x81;

bool IsCommand(const RAVO_PLAYBACK_COMMAND& command) {
    return command.ucOperCode >= RAVO_PLAYBACK_OPERCODE_SPEED && command.ucOperCode <= RAVO_PLAYBACK_OPERCODE_BACKPLAY;
}

void SetTimeSpan(const auto& request, CPlayNetRecordBusiness& business) {
    SetField(business.m_pszStartTime, FieldText(request.pszStartTime));
    SetField(business.m_pszEndTime, FieldText(request.pszEndTime));
}

/// Says where a playback is shown; false for a play type that is none.
bool SetTarget(const auto& request, const BUSINESS_FAMILY& family, CBusiness& business) {
    const auto type = family.ForPlayType(request.ulPlayType);
    if (!type) return false;
    business.m_lBusinessType = *type;
    business.m_lWnd = request.lWnd;
    SetField(business.m_pszDecoderID, IDText(request.pszDecoderID));
    business.m_ulChannelID = request.ulChannelNo;
    return true;
}

}  // namespace

uint32_t CControlBus::PlayNetRecord(IPI_PLAYNETRECORD* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo)) return call.BadRecord();
    if (!IsProtocolType(pParaInfo->lProtocolType)) {
        return call.Error(RAVO_ERROR_PARAM, "pParaInfo->lProtocolType Invalidate On PlayNetRecord.");
    }
    if (!IsRecordType(pParaInfo->ulRecordType))
        return call.Error(RAVO_ERROR_PARAM, "RecordType Invalidate On PlayNetRecord.");
    auto record = std::make_unique<CPlayNetRecordBusiness>();
    CPlayNetRecordBusiness& business = *record;
    if (!SetTarget(*pParaInfo, NET_PLAYBACK, business)) {
        return call.Error(RAVO_ERROR_PARAM, "pParaInfo->ulPlayType Invalidate On PlayNetRecord.");
    }

    if (const uint32_t result = SetUpFromCamera(IDText(pParaInfo->szCameraID), business)) return call.End(result);
    business.m_lProtocolType = pParaInfo->lProtocolType;
    business.m_lVideoSource = pParaInfo->ulRecordType;
    SetTimeSpan(*pParaInfo, business);

    if (const uint32_t result = InitBusiness(std::move(record))) return call.End(result);
    if (const uint32_t result = StartBusiness(business)) return call.End(result);
    pParaInfo->lBusinessID = business.m_lBusinessID;
    return call.End(RAVO_OK);
}

uint32_t CControlBus::StartRecordDownload(IPI_STARTRECORDDOWNLOAD* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo) || !FitsPathField(pParaInfo->szRecordFilePath)) return call.BadRecord();
    if (!IsRecordType(pParaInfo->ulRecordType)) {
        return call.Error(RAVO_ERROR_PARAM, "RecordType Invalidate On StartRecordDownload.");
    }

    auto record = std::make_unique<CDownloadRecordBusiness>();
    CDownloadRecordBusiness& business = *record;
    business.m_lBusinessType = BUSINESS_TYPE_DOWNLOAD_RECORD;
    if (const uint32_t result = SetUpFromCamera(IDText(pParaInfo->szCameraID), business)) return call.End(result);
    business.m_lProtocolType = PROTOCOL_TYPE_TCP;
    business.m_lVideoSource =
        pParaInfo->ulRecordType == RECORD_TYPE_FRONT_END ? RECORD_TYPE_FRONT_END : PLATFORM_DOWNLOAD;
    SetTimeSpan(*pParaInfo, business);
    std::strcpy(business.m_pszDownloadFilePath, pParaInfo->szRecordFilePath);

    if (const uint32_t result = InitBusiness(std::move(record))) return call.End(result);
    pParaInfo->lBusinessID = business.m_lBusinessID;
    if (const uint32_t result = StartBusiness(business)) return call.End(result);
    SetRecordDownLoadSpeed(business.m_lBusinessID);
    return call.End(RAVO_OK);
}

void CControlBus::SetRecordDownLoadSpeed(uint32_t lBusinessID) {
    int error = 0;
    const auto speed = ReadSetting("RecordDownLoad", "RecordDownLoadSpeed", 16, &error);
    if (!speed) {  // The platform chooses.
        return LOG_INFO("CControlBus::SetRecordDownLoadSpeed Reading ConfigFile Failed! Err:0x%X", error);
    }
    if (const uint32_t result = ProcVCR({lBusinessID, {RAVO_PLAYBACK_OPERCODE_SPEED, *speed}})) {
        LOG_ERROR("CControlBus::SetRecordDownLoadSpeed Failed! Err:0x%X", result);
    }
}

uint32_t CControlBus::StopRecordDownload(int32_t lBusinessID) {
    const RAVO_PLAYBACK_COMMAND stop{RAVO_PLAYBACK_OPERCODE_STOP, 0};
    return PlayRecordControl(lBusinessID, &stop);
}

uint32_t CControlBus::PlayRecordControl(int32_t lBusinessID, const RAVO_PLAYBACK_COMMAND* pstCommand) {
    const CBusCall call(m_hMutex, __func__);
    if (!pstCommand || !IsCommand(*pstCommand)) {
        return call.Error(RAVO_ERROR_PARAM, "The Param pstCommand Invalidate On PlayRecordControl.");
    }
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, TakesPlaybackCommands, business, nullptr,
                                             "PlayRecordControl End. Business isn't Record.")) {
        return result;
    }
    if (pstCommand->ucOperCode != RAVO_PLAYBACK_OPERCODE_STOP) {
        return call.End(m_pIStreamMgr->PlayRecordControl(*business, *pstCommand));
    }
    StopBusiness(*business);
    return call.End(RAVO_OK);
}

uint32_t CControlBus::ProcVCR(const VCR_INFO& request) {
    if (!IsCommand(request.stCommand)) {
        LOG_ERROR("Some Param pstCommand Invalidate On ProcVCR.");
        return RAVO_ERROR_PARAM;
    }
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = GetBusinessByID(request.lBusinessID, business)) return result;
    if (!UsesRecordChannel(business->m_lBusinessType)) {
        LOG_WARNING("CallbackNotifyVCRBusiness End. Business isn't PlayNetRecord.");
        return RAVO_ERROR_BUSINESS_TYPE;
    }
    return m_pIQivStack->PlayRecordCtrl(business->m_ulStreamID, request.stCommand);
}

uint32_t CControlBus::NotifyProgress(const MEDIA_PROGRESS_INFO& progress) {
    CVideoBusiness* business = nullptr;
    if (GetBusinessByStreamID(progress.StreamID, business)) return RAVO_ERROR_BUSINESS_NOT_FOUND;
    if (!UsesRecordChannel(business->m_lBusinessType)) {
        LOG_WARNING("NotifyProgress End. Business isn't PlayNetRecord.");
        return RAVO_ERROR_BUSINESS_TYPE;
    }
    return m_pIStreamMgr->HandleMediaProgressReport(*business, progress);
}

uint32_t CControlBus::PrePlayLocalRecord(IPI_PREPLAYLOCALRECORD* pParaInfo) {
    const CBusCall call(m_hMutex, __func__);
    if (!IsRecord(pParaInfo) || !pParaInfo->pszLocalFileName[0] || !FitsPathField(pParaInfo->pszLocalFileName) ||
        !pParaInfo->pSectionInfoBuf) {
        return call.BadRecord();
    }
    auto record = std::make_unique<CPlayLocalRecordBusiness>();
    CPlayLocalRecordBusiness& business = *record;
    if (!SetTarget(*pParaInfo, LOCAL_PLAYBACK, business)) {
        return call.Error(RAVO_ERROR_PARAM, "pParaInfo->ulPlayType Invalidate On PrePlayLocalRecord.");
    }
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "RAVO Has't Inited On PrePlayLocalRecord.");
    std::strcpy(business.m_pszLocalFileName, pParaInfo->pszLocalFileName);

    // Registered only once its file has been read and found playable where it is to go.
    return call.End(InitBusiness(std::move(record),
                                 [&](CVideoBusiness& prepared) { return ParseLocalRecord(prepared, *pParaInfo); }));
}

uint32_t CControlBus::ParseLocalRecord(CVideoBusiness& business, IPI_PREPLAYLOCALRECORD& request) {
    RECORD_FILE_INFO file{};
    if (const uint32_t result = m_pIStreamMgr->ParseRecordFile(business, file)) return result;
    const std::span sections(file.stTimeSpan, std::min<size_t>(file.ulSectionCount, MAX_RECORD_SECTIONS));
    if (sections.size_bytes() > request.ulSectionBufLen) return RAVO_ERROR_BUFFER_TOO_SMALL;
    const uint32_t encodeType = file.ulEncodeType;
    if (business.m_lBusinessType == LOCAL_PLAYBACK.onDecoder) {
        const auto decoderType = GetDecoderType(business.m_pszDecoderID);
        if (!decoderType) {
            LOG_WARNING("pParaInfo->pszDecoderID %s, cann't match in m_HarddecoderMap", business.m_pszDecoderID);
            return RAVO_ERROR_DECODER_NOT_FOUND;
        }
        if (*decoderType != encodeType) {
            LOG_ERROR("ParseRecordFile Coding type not match HardDecorder type.");
            return RAVO_ERROR_DECODER_TYPE;
        }
    }

    business.m_ulEncodeType = encodeType;
    request.lBusinessID = business.m_lBusinessID;
    request.ulEncodeType = encodeType;
    request.ulSupportBackPlay = file.ulSupportBackPlay;
    request.ulSectionCount = sections.size();
    std::ranges::copy(sections, +request.pSectionInfoBuf);
    return RAVO_OK;
}

std::optional<uint32_t> CControlBus::GetDecoderType(std::string_view decoderID) {
    const std::scoped_lock tables(m_tablesMutex);
    const auto decoder = m_HarddecoderMap.find(decoderID);
    if (decoder == m_HarddecoderMap.end()) return {};
    return +decoder->second.ulDecoderType;
}

uint32_t CControlBus::PlayLocalRecord(int32_t lBusinessID) {
    const CBusCall call(m_hMutex, __func__);
    if (!m_bIsInit) return call.Error(RAVO_ERROR_NOT_INIT, "RAVO Has't Inited On PlayLocalRecord.");
    CVideoBusiness* business = nullptr;
    if (const uint32_t result = FindBusiness(lBusinessID, IsLocalPlayback, business, nullptr,
                                             "PlayLocalRecord End. Business isn't LocalRecord PlayBack.")) {
        return result;
    }
    return call.End(StartBusiness(*business));
}
