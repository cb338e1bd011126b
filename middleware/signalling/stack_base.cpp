#include "middleware/signalling/stack_base.h"

#include "middleware/runtime/log.h"
#include "middleware/signalling/message_mgr.h"

uint32_t CKroStackBase::Run(const OPERATION& operation, const Create& create,
                            const std::function<uint32_t(const CKroPacket&)>& send) {
    LOG_INFO("%s Start.", operation.name);
    if (operation.ulNotLoggedIn != NO_LOGIN_NEEDED && !m_messageMgr.GetLoginFlag()) {
        LOG_ERROR("%s End. Has Not Logined.", operation.name);
        return operation.ulNotLoggedIn;
    }

    const auto request = m_messageMgr.GetIdlePacket();
    request->Address(operation.usTransNum ? *operation.usTransNum : m_messageMgr.GetTransNo(),
                     m_messageMgr.GetSession());
    create(*request);
    if (!request->Finish()) {
        LOG_ERROR("%s End. Create Packet Failed. Datalen: %zu", operation.name, request->GetDataLen());
        return KRO_ERROR_FAILED;
    }

    const uint32_t result = send(*request);
    LOG_AT(result == RAVO_OK ? LOG_LEVEL_INFO : LOG_LEVEL_ERROR, "%s End. Result is 0x%04X.", operation.name, result);
    return result;
}

uint32_t CKroStackBase::Request(const OPERATION& operation, const Create& create, const Parse& parse) {
    return Run(operation, create, [&](const CKroPacket& request) {
        const auto answer = m_messageMgr.GetIdlePacket();
        const uint32_t result = m_messageMgr.SendAndWaitResp(request, *answer);
        if (result == KRO_ERROR_TIMEOUT) LOG_ERROR("%s End. WaitRespTimeout", operation.name);
        return result == RAVO_OK ? parse(*answer) : result;
    });
}

uint32_t CKroStackBase::SendReqMsgWithASyncResp(const OPERATION& operation, const Create& create) {
    return Run(operation, create, [&](const CKroPacket& request) { return m_messageMgr.SendAndNotifyResp(request); });
}

uint32_t CKroStackBase::SendReqMsgWithNoResp(const OPERATION& operation, const Create& create) {
    return Run(operation, create, [&](const CKroPacket& request) { return m_messageMgr.SendMessage(request); });
}

void CKroStackBase::UnifyCallBack(uint32_t ulNotifyType, std::span<uint8_t> body) {
    if (!m_callback.IsRegistered()) {
        return LOG_ERROR("Error From CTcpConnTask::UnifyCallBack. UnifyCallBack's Fun is NULL.");
    }
    const uint32_t result = m_callback.RaiseBytes(ulNotifyType, body);
    LOG_INFO("UnifyCallBack End. NotifyType is 0x%04X. Result is 0x%04X.", ulNotifyType, result);
}

void CKroStackBase::LogMalformed(const CKroPacket& report) {
    LOG_ERROR("HandleReportPacket End. Parse Packet Failed. MsgType: 0x%04X, DataLen: %zu. Result is 0x%04X.",
              report.GetMsgType(), report.GetDataLen(), KRO_ERROR_MALFORMED);
}
