#include "middleware/signalling/stack_base.h"

#include "middleware/runtime/log.h"
#include "middleware/signalling/message_mgr.h"

void CKroStackBase::Say(const OPERATION& operation, int32_t level, const char* text, const char* houseForm,
                        uint32_t code) {
    if (!CLogCall::IsWanted(level) || (text && !*text)) return;
    const CLogCall call(operation.where);
    text ? call.Write(level, text, code) : call.Write(level, houseForm, operation.name, code);
}

bool CKroStackBase::CheckIsLogined(std::source_location where) const {
    if (m_messageMgr.GetLoginFlag()) return true;
    LOG_FROM(where, LOG_LEVEL_ERROR, "CheckIsLogined End. Has Not Logined.");
    return false;
}

uint32_t CKroStackBase::Run(const OPERATION& operation, const Create& create,
                            const std::function<uint32_t(const CKroPacket&)>& send) {
    const KRO_OPERATION_TEXTS& texts = operation.texts;
    Say(operation, LOG_LEVEL_INFO, texts.start, "%s Start.");
    if (operation.ulNotLoggedIn != NO_LOGIN_NEEDED &&
        !(operation.ulNotLoggedIn == KRO_ERROR_FAILED ? CheckIsLogined(operation.where)
                                                      : m_messageMgr.GetLoginFlag())) {
        Say(operation, LOG_LEVEL_ERROR, texts.notLoggedIn, "%s End. Has Not Logined.");
        return End(operation, operation.ulNotLoggedIn);
    }

    const auto request = m_messageMgr.GetIdlePacket();
    request->Address(operation.usTransNum ? *operation.usTransNum : m_messageMgr.GetTransNo(),
                     m_messageMgr.GetSession());
    create(*request);
    if (!request->Finish()) {
        Say(operation, LOG_LEVEL_ERROR, texts.createFailed, "%s End. Create Packet Failed. ErrCode is 0x%04X.",
            KRO_ERROR_FAILED);
        return End(operation, KRO_ERROR_FAILED);
    }

    const uint32_t result = send(*request);
    if (result == KRO_ERROR_SEND) {
        Say(operation, LOG_LEVEL_ERROR, texts.sendFailed, "%s In. SendPacket Failed. ErrCode is 0x%04X.", result);
        if (operation.endLine == OPERATION::END_LINE::UNLESS_NOT_SENT) return result;
    }
    // Like every end line at the level of its start: the failed step has said what went wrong.
    Say(operation, LOG_LEVEL_INFO, texts.end, "%s End. Result is 0x%04X.", result);
    return result;
}

uint32_t CKroStackBase::End(const OPERATION& operation, uint32_t result) {
    if (operation.endLine == OPERATION::END_LINE::ON_EVERY_PATH) {
        Say(operation, LOG_LEVEL_INFO, operation.texts.end, "%s End. Result is 0x%04X.", result);
    }
    return result;
}

uint32_t CKroStackBase::Request(const OPERATION& operation, const Create& create, const Parse& parse) {
    return Run(operation, create, [&](const CKroPacket& request) {
        const auto answer = m_messageMgr.GetIdlePacket();
        const uint32_t result = m_messageMgr.SendAndWaitResp(request, *answer);
        if (result == KRO_ERROR_TIMEOUT) {
            Say(operation, LOG_LEVEL_ERROR, operation.texts.timeout, "%s End. WaitRespTimeout");
        }
        return result == RAVO_OK ? parse(*answer) : result;
    });
}

uint32_t CKroStackBase::SendReqMsgWithASyncResp(const OPERATION& operation, const Create& create) {
    return Run(operation, create, [&](const CKroPacket& request) { return m_messageMgr.SendAndNotifyResp(request); });
}

uint32_t CKroStackBase::SendReqMsgWithNoResp(const OPERATION& operation, const Create& create) {
    return Run(operation, create, [&](const CKroPacket& request) { return m_messageMgr.SendMessage(request); });
}

uint32_t CKroStackBase::UnifyCallBack(uint32_t ulNotifyType, std::span<uint8_t> body) {
    if (!m_callback.IsRegistered()) {
        LOG_ERROR("Error From CTcpConnTask::UnifyCallBack. UnifyCallBack's Fun is NULL.");
        return RAVO_ERROR_NULL_POINTER;
    }
    const uint32_t result = m_callback.RaiseBytes(ulNotifyType, body);
    LOG_DEBUG("UnifyCallBack End. NotifyType is 0x%04X. Result is 0x%04X.", ulNotifyType, result);
    return result;
}

void CKroStackBase::LogMalformed(const CKroPacket& report, const char* text, std::source_location where) {
    if (text) return *text ? LOG_FROM(where, LOG_LEVEL_ERROR, "%s", text) : void();
    LOG_FROM(where, LOG_LEVEL_ERROR,
             "HandleReportPacket End. Parse Packet Failed. MsgType: 0x%04X, DataLen: %zu. Result is 0x%04X.",
             report.GetMsgType(), report.GetDataLen(), KRO_ERROR_MALFORMED);
}
