#pragma once

#include <source_location>

#include "middleware/api/streams.h"
#include "middleware/routing/decoder_conn.h"

struct REMOTE_DECODER_ITEM {
    HARD_DECODE_INFO stDecodeInfo;
    DecoderConn pDecoderConnHandle;
    uint32_t ulHeartBeatCount = 0;  ///< checks since the decoder was last heard from on its connection
};

/// The registered decoders. An ID and a connection each appear at most once, so the limit on connections
/// is the limit here too. Any thread may call anything.
class CRemoteDecoderArry {
public:
    /// The record of the decoder registered under the ID, if one is.
    std::optional<HARD_DECODE_INFO> GetDecoderInfo(std::string_view decoderID) const;
    /// False when the ID or the connection is registered already.
    bool AddRemoteDecoder(const HARD_DECODE_INFO& info, const DecoderConn& pConn);
    /// The record of the connection's registration, if it has one.
    std::optional<HARD_DECODE_INFO> RecordOf(const DecoderConn& pConn) const;
    /// Withdraws the connection's registration, if it has one.
    void ReleaseRemoteDecoder(const DecoderConn& pConn);

    /// Null when no such decoder is registered.
    DecoderConn GetConnHandle(std::string_view decoderID) const;

    /// A sign of life counts for the connection that it came on, whichever ID it carries. It is an answer to a
    /// request of ours that the connection was awaited to give, since anyone can replay one that he once saw.
    void ClearHeartBeatCount(const DecoderConn& pConn, std::string_view carriedID);
    /// Counts one more check against every decoder, and gives a copy of all entries.
    std::vector<REMOTE_DECODER_ITEM> CheckHeartBeat();

    /// Logs the entry at the caller's place.
    static void PrintDecoderInfo(const REMOTE_DECODER_ITEM& item,
                                 std::source_location where = std::source_location::current());

private:
    mutable std::mutex m_mutex;
    std::vector<REMOTE_DECODER_ITEM> m_WorkList;
};
