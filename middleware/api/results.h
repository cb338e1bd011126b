#pragma once

// Result codes that more than one layer, or the page, has to know. A layer's own codes (signalling 0x6001...,
// routing 0x8000..., media 0xA001...) are defined with it and pass upward unchanged.

#include <cstdint>

inline constexpr uint32_t RAVO_OK = 0;
inline constexpr uint32_t RAVO_ERROR_FAILED = 1;  ///< A component is missing, or a start-up step failed.
inline constexpr uint32_t RAVO_ERROR_NOT_INIT = 2;
inline constexpr uint32_t RAVO_ERROR_ALREADY_INIT = 3;
inline constexpr uint32_t RAVO_ERROR_RELEASE = 4;  ///< Stopped, but a step reported a failure.
inline constexpr uint32_t RAVO_ERROR_REGISTER_CALLBACK = 5;
inline constexpr uint32_t RAVO_ERROR_CONFIG = 6;  ///< RAVO.ini is unreadable, unwritable or lacks a usable value.
inline constexpr uint32_t RAVO_ERROR_MEMORY_NEW = 7;
inline constexpr uint32_t RAVO_ERROR_CREATE_THREAD = 8;
inline constexpr uint32_t RAVO_ERROR_PARAM = 0x20;
inline constexpr uint32_t RAVO_ERROR_BUFFER_TOO_SMALL = 0x21;

inline constexpr uint32_t RAVO_ERROR_NOT_LOGIN = 0x40;
inline constexpr uint32_t RAVO_ERROR_ALREADY_LOGIN = 0x41;

inline constexpr uint32_t RAVO_ERROR_QUERY_SUB_DEVICE = 0x80;
inline constexpr uint32_t RAVO_ERROR_CAMERA_OFFLINE = 0x81;
inline constexpr uint32_t RAVO_ERROR_DEVICE_NOT_FOUND = 0x82;
inline constexpr uint32_t RAVO_ERROR_NOT_CAMERA = 0x84;
inline constexpr uint32_t RAVO_ERROR_NOT_GROUP = 0x85;
inline constexpr uint32_t RAVO_ERROR_MANUAL_RECORDING = 0x86;
inline constexpr uint32_t RAVO_ERROR_NOT_MANUAL_RECORDING = 0x87;
inline constexpr uint32_t RAVO_ERROR_MANUAL_RECORD_NOT_RUNNING = 0x88;
inline constexpr uint32_t RAVO_ERROR_NO_PTZ = 0x89;
inline constexpr uint32_t RAVO_ERROR_PTZ_LOCKED_BY_HIGHER = 0x8A;
inline constexpr uint32_t RAVO_ERROR_PTZ_LOCKED_BY_EQUAL = 0x8B;
inline constexpr uint32_t RAVO_ERROR_PTZ_SELF_LOCKED = 0x8C;
inline constexpr uint32_t RAVO_ERROR_PTZ_NOT_SELF_LOCKED = 0x8D;
inline constexpr uint32_t RAVO_ERROR_PTZ_LOCKED_BY_LOWER = 0x8F;

inline constexpr uint32_t RAVO_ERROR_BUSINESS_NOT_FOUND = 0x200;
inline constexpr uint32_t RAVO_ERROR_BUSINESS_TYPE = 0x201;  ///< The operation does not serve this kind of business.
inline constexpr uint32_t RAVO_ERROR_AUDIO_NOT_PLAYING = 0x204;
inline constexpr uint32_t RAVO_ERROR_AUDIO_PLAYING = 0x205;
inline constexpr uint32_t RAVO_ERROR_SAVE_IMAGE = 0x206;
inline constexpr uint32_t RAVO_ERROR_BROADCASTING = 0x209;
inline constexpr uint32_t RAVO_ERROR_BROADCAST_INCOMPLETE = 0x20A;
inline constexpr uint32_t RAVO_ERROR_AUDIO_CALL_STATE = 0x20B;  ///< Talk-back runs already (start) or does not (stop).
inline constexpr uint32_t RAVO_ERROR_LOCAL_RECORDING = 0x20C;
inline constexpr uint32_t RAVO_ERROR_NOT_LOCAL_RECORDING = 0x20D;
inline constexpr uint32_t RAVO_ERROR_CHANNEL_BUSY = 0x20F;

inline constexpr uint32_t RAVO_ERROR_NULL_POINTER = 0x2001;  ///< Also a missing callback or a wrong user pointer.
inline constexpr uint32_t RAVO_ERROR_BAD_CAST = 0x2006;

inline constexpr uint32_t RAVO_ERROR_DECODER_NOT_FOUND = 0xD000;
inline constexpr uint32_t RAVO_ERROR_DECODER_TYPE = 0xD001;  ///< The decoder cannot decode the file's encoding.
