#pragma once

#include <chrono>
#include <map>
#include <mutex>

#include "middleware/routing/decoder_conn.h"

/// The transaction numbers (PackIDs) of the requests that we have sent and whose answers we await. Each is drawn
/// at random and is not given again while it is awaited, so that an answer that someone saw on the wire, in this
/// run or an earlier one, fits no request as a matter of course, and a request of ours that a peer sends back to
/// us can be told from one of its own. Any thread may call anything.
class CRDATransNo {
public:
    using Clock = std::chrono::steady_clock;

    /// A number that nothing awaits, awaited from now on until it is answered or `life` has passed. A number
    /// for `pConn` is answered only on that connection; one for no connection is settled by Release.
    uint16_t Take(const DecoderConn& pConn, std::chrono::milliseconds life);
    /// True, once, when the number is awaited from that connection; it is awaited no longer.
    bool Answer(const DecoderConn& pConn, uint16_t usPackID);
    void Release(uint16_t usPackID);
    /// Whether a request of ours with this number is awaited, from any connection.
    bool IsOutstanding(uint16_t usPackID);
    /// The connection's numbers are awaited no longer.
    void Forget(const DecoderConn& pConn);

private:
    struct AWAITED {
        const CDecoderConnHandle* pConn;  ///< only compared
        Clock::time_point until;
    };

    void DropExpired(Clock::time_point now);

    std::mutex m_mutex;
    std::map<uint16_t, AWAITED> m_awaited;
};
