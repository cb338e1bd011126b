#pragma once

#include <array>
#include <source_location>

#include "middleware/runtime/sync_queue.h"
#include "middleware/signalling/wire.h"

using KRO_SESSION_ID = std::array<char, RAVO_ID_LEN>;

/// One message as it travels, header first, in no more memory than it needs. Any bytes may be put in:
/// reading stays inside them, and what is missing reads as zero.
class CKroPacket {
public:
    CKroPacket() = default;
    explicit CKroPacket(ByteView message) { Assign(message); }

    void Assign(ByteView message) { m_buffer.assign(message.begin(), message.end()); }
    /// Empties the packet but keeps its memory.
    void Reset();

    /// What the next Begin puts into the message.
    void Address(uint16_t usTransNum, const KRO_SESSION_ID& session);
    /// Starts a message and gives the writer of its body.
    CByteWriter Begin(KRO_MSG_TYPE type);
    CByteWriter BeginWithoutSession(KRO_MSG_TYPE type);
    /// Fills in the length. False if no message was begun, or if it has grown beyond PACKET_MAXSIZE.
    bool Finish();

    ByteView GetBuffer() const { return m_buffer; }
    size_t GetDataLen() const { return m_buffer.size(); }
    uint16_t GetMsgType() const { return At(2).U16(); }
    uint16_t GetTransNum() const { return At(4).U16(); }

    CByteReader At(size_t offset) const { return CByteReader(m_buffer).At(offset); }
    CByteReader Body() const { return At(KRO_BODY_OFFSET); }
    ByteView From(size_t offset) const { return GetBuffer().subspan(std::min(offset, GetDataLen())); }

    /// The two fields of the standard response, read from wherever they would stand in any message.
    struct STANDARD_ERROR {
        uint16_t usRequestType;
        uint32_t ulErrorCode;
    };
    STANDARD_ERROR ErrorFields() const;
    /// The error fields if this is the standard response.
    std::optional<STANDARD_ERROR> StandardError() const;
    /// The server's code if this is the standard response, which is then logged from the caller's place as the
    /// refusal of `request`.
    std::optional<uint32_t> StandardResp(const char* request,
                                         std::source_location where = std::source_location::current()) const;

    /// 1 for a packet that was made because the pool had none idle; it is freed when given back.
    uint16_t m_usNewFlag = 0;

private:
    std::vector<uint8_t> m_buffer;
    uint16_t m_usTransNum = 0;
    KRO_SESSION_ID m_szSessionID{};
};

/// Lends packets to any thread, and never waits: when none is idle it makes one.
class CKroPacketPool {
public:
    struct Return {
        CKroPacketPool* pPool;
        void operator()(CKroPacket* pPacket) const { pPool->SetPacketIdle(std::unique_ptr<CKroPacket>(pPacket)); }
    };
    /// Goes back by itself, and must do so before the pool is destroyed.
    using Loan = std::unique_ptr<CKroPacket, Return>;

    /// Fills the pool; a short pool is no failure.
    uint32_t InitPacketPool();
    /// Frees the idle packets. Those on loan are freed when they come back.
    void DrainPacketPool();

    Loan GetIdlePacket();

private:
    static constexpr size_t CAPACITY = 64;

    void SetPacketIdle(std::unique_ptr<CKroPacket> packet);

    CSyncQueue<std::unique_ptr<CKroPacket>> m_idle{CAPACITY};
};
