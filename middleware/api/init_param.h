#pragma once

#include <mutex>

class CConnMgr;
class CINIConfig;
class CQivTimer;
struct MEDIA_TUNING;

/// The services that the control bus lends to the layers below. They run, and outlive those layers.
struct INIT_PARAM_INFO {
    CConnMgr* pConnMgr;
    CINIConfig* pINIConfig;                      ///< RAVO.ini.
    CQivTimer* pTimer;                           ///< Ticks every 10 ms.
    std::recursive_mutex* pBusLock;              ///< Held during every request; taken before any lock of a lower layer.
    const MEDIA_TUNING* pMediaTuning = nullptr;  ///< The media layer's intervals and limits; null: the shipped ones.
};
