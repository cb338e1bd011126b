/*
 * Names the failures of the media layer as 32-bit numbers that its functions return in place of
 * RAVO_OK. They are grouped by subject and not by value, so a new code has to be compared with the
 * whole list to stay unique.
 */
#pragma once

// The media layer's own result codes. They reach the page unchanged.

#include "middleware/api/results.h"

// Decoder plug-ins.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_DECODER_PATH = 0xA001;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_LOAD_DECODER = 0xA002;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_DECODER_CRASHED = 0xA003;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_FUNCTION_MISSING = 0xA004;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_DECODER_FAILED = 0xA005;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_FRAME_LENGTH = 0xA00C;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_NO_WINDOW = 0xA00D;

// Sockets and threads.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_REG_UDP_FAILED = 0xA006;  ///< Also a relay's port of either kind.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_REG_TCP_FAILED = 0xA007;  ///< Also a relay's unknown transport.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_RECV_FAILED = 0xA008;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_THREAD_FAILED = 0xA00A;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_MEDIA_REQUEST_FAILED = 0xA00B;
// Out of numeric sequence: its neighbours 0xA018 and 0xA01A belong to the record files.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_SEND_FAILED = 0xA019;

// Record files.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_PATH_NOT_FOUND = 0xA00F;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_CANNOT_OPEN = 0xA010;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_ACCESS_DENIED = 0xA011;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_FILE_NOT_OPEN = 0xA012;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_SECTION_COUNT = 0xA013;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_END_OF_FILE = 0xA014;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_WRITE_FAILED = 0xA015;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_READ_FAILED = 0xA017;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_DISK_FULL = 0xA018;
// The file could be opened, but its content is no record file.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_PARSE_FAILED = 0xA01A;

// Calls out of order.
inline constexpr uint32_t RAVO_ERROR_IEGRESS_NOT_INIT = 0xA100;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_NOT_PREPARED = 0xA101;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_NOT_STARTED = 0xA102;
inline constexpr uint32_t RAVO_ERROR_IEGRESS_NO_SOCKET = 0xA103;

// Talk-back.
inline constexpr uint32_t RAVO_ERROR_WAVEIN_NO_DEVICE = 0xA200;
// The answer to closing a capture that is not open.
inline constexpr uint32_t RAVO_ERROR_WAVEIN_NOT_OPEN = 0xA201;
// A second opening without a close between; the running capture goes on.
inline constexpr uint32_t RAVO_ERROR_WAVEIN_ALREADY_OPEN = 0xA202;
// The device's own fault code goes to the log only.
inline constexpr uint32_t RAVO_ERROR_WAVEIN_OPEN_FAILED = 0xA203;
// Reading or setting the volume needs an open mixer as well, not just closing it.
inline constexpr uint32_t RAVO_ERROR_MIXER_NOT_OPEN = 0xA221;
// The mixer stays open when this is returned.
inline constexpr uint32_t RAVO_ERROR_MIXER_ALREADY_OPEN = 0xA222;
inline constexpr uint32_t RAVO_ERROR_AUDIO_SEND_FAILED = 0xA241;

// The playback cache.
inline constexpr uint32_t RAVO_ERROR_CACHE_FULL = 0x7596;
// From here on the cache codes have a range of their own, which the one for a full cache lies
// outside.
inline constexpr uint32_t RAVO_ERROR_CACHE_EMPTY = 0xB000;
inline constexpr uint32_t RAVO_ERROR_CACHE_BUFFER_TOO_SMALL = 0xB001;
inline constexpr uint32_t RAVO_ERROR_CACHE_SHORT_READ = 0xB002;
inline constexpr uint32_t RAVO_ERROR_CACHE_INIT_FAILED = 0xB003;
