#pragma once

// The result codes of the stream manager, the routing hub and the remote-decoder manager.

#include "middleware/api/results.h"

inline constexpr uint32_t RAVO_ERROR_GRESSNET_NO_DISPATCH_LIST = 4;  ///< The ingress has no list of egresses.

inline constexpr uint32_t RAVO_ERROR_NO_GRESSNET = 0x8000;
inline constexpr uint32_t RAVO_ERROR_NO_REMOTE_DECODER_MGR = 0x8002;
inline constexpr uint32_t RAVO_ERROR_DATA_PORT_RANGE = 0x8003;

inline constexpr uint32_t RAVO_ERROR_GRESSNET_DUPLICATE_BUSINESS = 0x9001;
inline constexpr uint32_t RAVO_ERROR_GRESSNET_GRESS_TYPE = 0x9002;  ///< The business's gress has no such function.
inline constexpr uint32_t RAVO_ERROR_GRESSNET_DATA_TOO_LONG = 0x9002;
inline constexpr uint32_t RAVO_ERROR_GRESSNET_NO_BUSINESS = 0x9003;  ///< Nothing to record, or to talk back to.
inline constexpr uint32_t RAVO_ERROR_GRESSNET_NO_EGRESS_PORT = 0x9008;
inline constexpr uint32_t RAVO_ERROR_GRESSNET_NOT_DISPATCHED = 0x9008;  ///< The egress is not in the ingress's list.
inline constexpr uint32_t RAVO_ERROR_GRESSNET_NO_INGRESS_PORT = 0x9009;

inline constexpr uint32_t RAVO_ERROR_NO_TVWALL_RIGHT = 0xB004;

inline constexpr uint32_t RAVO_ERROR_RD_NO_PACKET = 0xC001;
inline constexpr uint32_t RAVO_ERROR_RD_SEND = 0xC002;  ///< As a rule: no such decoder is registered.
inline constexpr uint32_t RAVO_ERROR_RD_NO_RESPONSE = 0xC003;

/// No data port is free, the decoders' port cannot be opened, or a decoder's response is malformed.
inline constexpr uint32_t RAVO_ERROR_UNSPECIFIED = 0xFFFFFFFF;
