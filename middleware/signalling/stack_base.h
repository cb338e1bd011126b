#pragma once

#include <functional>

#include "middleware/api/callback.h"
#include "middleware/signalling/packet.h"
#include "middleware/signalling/results.h"

class CKroMessageMgr;

/// What the access stack and the media stack share: the course of a request, and the way up.
class CKroStackBase {
public:
    CKroStackBase(CKroMessageMgr& messageMgr, const CUnifyCallback& callback)
        : m_messageMgr(messageMgr), m_callback(callback) {}

protected:
    struct OPERATION {
        const char* name;
        /// The result while logged out, which pages know to differ by operation; or NO_LOGIN_NEEDED.
        uint32_t ulNotLoggedIn;
        /// For the few messages that do not take the next number.
        std::optional<uint16_t> usTransNum = {};
    };
    static constexpr uint32_t NO_LOGIN_NEEDED = RAVO_OK;

    /// Writes the message. None, or one that is too long, gives KRO_ERROR_FAILED and nothing is sent.
    using Create = std::function<void(CKroPacket& request)>;
    using Parse = std::function<uint32_t(const CKroPacket& answer)>;

    /// Waits for the answer and gives the result of `parse`.
    uint32_t Request(const OPERATION& operation, const Create& create, const Parse& parse);
    uint32_t SendReqMsgWithASyncResp(const OPERATION& operation, const Create& create);
    uint32_t SendReqMsgWithNoResp(const OPERATION& operation, const Create& create);

    void UnifyCallBack(uint32_t ulNotifyType, std::span<uint8_t> body);
    void UnifyCallBack(uint32_t ulNotifyType, std::vector<uint8_t> list) {
        UnifyCallBack(ulNotifyType, std::span(list));
    }
    template <class Body>
    requires std::is_trivially_copyable_v<Body>
    void UnifyCallBack(uint32_t ulNotifyType, Body body) {
        UnifyCallBack(ulNotifyType, std::span(reinterpret_cast<uint8_t*>(&body), sizeof body));
    }

    /// Raises what a codec made of a report, or logs that it made nothing of it.
    template <class Body>
    void RaiseReport(uint32_t ulNotifyType, const CKroPacket& report, std::optional<Body> body) {
        body ? UnifyCallBack(ulNotifyType, std::move(*body)) : LogMalformed(report);
    }

    CKroMessageMgr& m_messageMgr;

private:
    uint32_t Run(const OPERATION& operation, const Create& create,
                 const std::function<uint32_t(const CKroPacket& request)>& send);
    static void LogMalformed(const CKroPacket& report);

    const CUnifyCallback& m_callback;
};
