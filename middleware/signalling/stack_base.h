#pragma once

#include <functional>
#include <source_location>

#include "middleware/api/callback.h"
#include "middleware/runtime/log.h"
#include "middleware/signalling/packet.h"
#include "middleware/signalling/signalling_results.h"

class CKroMessageMgr;

/// An operation's own lines, which support staff search for. Each is a format that may take the result
/// (or the failing step's code) as its one argument. One left out is written in the house form, after the name;
/// an empty one writes nothing, for an operation that writes that line itself.
struct KRO_OPERATION_TEXTS {
    const char* start = nullptr;        ///< "<name> Start."
    const char* end = nullptr;          ///< "<name> End. Result is 0x%04X."
    const char* notLoggedIn = nullptr;  ///< "<name> End. Has Not Logined."
    const char* createFailed = nullptr;
    const char* sendFailed = nullptr;
    const char* timeout = nullptr;  ///< "<name> End. WaitRespTimeout"
};

/// A report handler's own lines: its end, with the receiver's result, and its failure to read the report.
struct KRO_REPORT_TEXTS {
    const char* end = nullptr;
    const char* malformed = nullptr;
};

/// What the access stack and the media stack share: the course of a request, and the way up.
class CKroStackBase {
public:
    CKroStackBase(CKroMessageMgr& messageMgr, const CUnifyCallback& callback)
        : m_messageMgr(messageMgr), m_callback(callback) {}

protected:
    struct OPERATION {
        const char* name;
        /// The result while logged out, which pages know to differ by operation; or NO_LOGIN_NEEDED.
        /// KRO_ERROR_FAILED asks CheckIsLogined, any other the login flag alone.
        uint32_t ulNotLoggedIn;
        /// For the few messages that do not take the next number.
        std::optional<uint16_t> usTransNum = {};
        KRO_OPERATION_TEXTS texts = {};
        /// Which ways out write the end line.
        enum class END_LINE : uint8_t { AFTER_SEND, UNLESS_NOT_SENT, ON_EVERY_PATH } endLine = END_LINE::AFTER_SEND;
        /// Where the operation's lines say they come from.
        std::source_location where = std::source_location::current();
    };
    static constexpr uint32_t NO_LOGIN_NEEDED = RAVO_OK;

    /// Whether a session is open; logs why not.
    bool CheckIsLogined(std::source_location where = std::source_location::current()) const;

    /// Writes the message. None, or one that is too long, gives KRO_ERROR_FAILED and nothing is sent.
    using Create = std::function<void(CKroPacket& request)>;
    using Parse = std::function<uint32_t(const CKroPacket& answer)>;

    /// Waits for the answer and gives the result of `parse`.
    uint32_t Request(const OPERATION& operation, const Create& create, const Parse& parse);
    uint32_t SendReqMsgWithASyncResp(const OPERATION& operation, const Create& create);
    uint32_t SendReqMsgWithNoResp(const OPERATION& operation, const Create& create);

    /// The receiver's result; RAVO_ERROR_NULL_POINTER when nobody has registered.
    uint32_t UnifyCallBack(uint32_t ulNotifyType, std::span<uint8_t> body);
    uint32_t UnifyCallBack(uint32_t ulNotifyType, std::vector<uint8_t> list) {
        return UnifyCallBack(ulNotifyType, std::span(list));
    }
    template <class Body>
    requires std::is_trivially_copyable_v<Body> uint32_t UnifyCallBack(uint32_t ulNotifyType, Body body) {
        return UnifyCallBack(ulNotifyType, std::span(reinterpret_cast<uint8_t*>(&body), sizeof body));
    }

    /// Raises what a codec made of a report, or logs that it made nothing of it.
    template <class Body>
    void RaiseReport(uint32_t ulNotifyType, const CKroPacket& report, std::optional<Body> body,
                     const KRO_REPORT_TEXTS& texts = {}, std::source_location where = std::source_location::current()) {
        if (!body) return LogMalformed(report, texts.malformed, where);
        const uint32_t result = UnifyCallBack(ulNotifyType, std::move(*body));
        if (texts.end) LOG_FROM(where, LOG_LEVEL_INFO, texts.end, result);
    }

    CKroMessageMgr& m_messageMgr;

private:
    uint32_t Run(const OPERATION& operation, const Create& create,
                 const std::function<uint32_t(const CKroPacket& request)>& send);
    /// The result of a way out before the message was sent, with the end line if the operation writes it then.
    static uint32_t End(const OPERATION& operation, uint32_t result);
    /// Writes one of the operation's texts, or its house form.
    static void Say(const OPERATION& operation, int32_t level, const char* text, const char* houseForm,
                    uint32_t code = RAVO_OK);
    static void LogMalformed(const CKroPacket& report, const char* text, std::source_location where);

    const CUnifyCallback& m_callback;
};
