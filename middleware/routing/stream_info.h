#pragma once

#include <cstdint>

#include "middleware/media/business.h"

/// A mix gress type holds two routes, each an ingress type and an egress type: the console's in its upper half,
/// the other in its lower half. A byte of 0 means that side has no such gress.
inline constexpr uint32_t MIX_GRESS_CONSOLE_INGRESS_SHIFT = 24;
inline constexpr uint32_t MIX_GRESS_CONSOLE_EGRESS_SHIFT = 16;
inline constexpr uint32_t MIX_GRESS_INGRESS_SHIFT = 8;
inline constexpr uint32_t MIX_GRESS_EGRESS_SHIFT = 0;

/// The key of a business's stream: which gresses it needs, and what tells its stream from others. A new key is
/// all zero; the texts are the record's fields, cut as the record cuts them.
struct CStreamInfo {
    /// The record-time part: a recording of the platform.
    struct RECORD_TIME_KEY {
        char m_szCameraID[21];
        char m_szBeginTime[15];
        char m_szEndTime[15];
    };

    /// The ingress (`enIngressBaseType`) or egress (`enEgressBaseType`) type of one side of a mix gress type.
    /// 0x20 for another base type, 0x9002 when the side has no such gress; `ulConcreteType` is 0 then.
    static uint32_t GetConcreteGressType(uint32_t bConsole, uint32_t ulMixGressType, uint32_t ulGressBaseType,
                                         uint32_t& ulConcreteType);

    /// Whether the gress that serves this key also serves `candidate`, whose business type decides.
    bool Compare(const CStreamInfo& candidate, uint32_t bConsole, uint32_t ulGressBaseType) const;
    /// Logs what identifies the stream of its business type.
    void PrintStreamInfo() const;

    void FillCameraKey(const CBusiness& business);
    void FillRecordTimeKey(const CPlayNetRecordBusiness& business);
    void FillRecordFileKey(const CPlayLocalRecordBusiness& business);

    uint32_t m_ulMixGressType = 0;
    char m_szCameraID[21] = {};
    RECORD_TIME_KEY m_RecordTime = {};
    char m_szRecordFileName[257] = {};
    char m_szDecoderID[21] = {};
    uint32_t m_ulChannelID = 0;
    uint32_t m_ulBusinessType = 0;
};
