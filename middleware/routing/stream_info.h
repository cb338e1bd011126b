#pragma once

#include <string>

#include "middleware/media/business.h"

/// The key of a business's stream: which gresses it needs, and what tells its stream from others.
struct CStreamInfo {
    /// RAVO_ERROR_FAILED for an unknown business type, RAVO_ERROR_NULL_POINTER for a record of the wrong class.
    static uint32_t FromBusiness(const CBusiness& business, CStreamInfo& info);

    /// Whether the ingress that was made for this key also serves `candidate`, whose business type decides.
    bool Compare(const CStreamInfo& candidate) const;

    uint32_t m_ulBusinessType = 0;
    uint32_t m_ulIngressType = 0;
    uint32_t m_ulEgressType = 0;
    std::string m_strSource;  ///< a camera, a camera with a span of time, or a file
    std::string m_szDecoderID;
    uint32_t m_ulChannelID = 0;
};
