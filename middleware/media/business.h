#pragma once

// A business is one media task that the operator started. The control bus fills its record, the routing
// hub routes it by type, and the gresses read it while they initialise and start; none keeps a pointer
// to it. Records are plain copyable data without a lock. Paths are UTF-8, all other texts GBK.

#include <cstdint>

#include "middleware/api/streams.h"

/// The only value of m_lRecordFileType for which a file can be written.
constexpr uint32_t RECORD_FILE_TYPE_TQ8 = 1;

class CBusiness {
public:
    virtual ~CBusiness() = default;

    uint32_t m_lBusinessID = 0;  ///< given by the stream manager
    uint32_t m_lBusinessType = 0;
    char m_pszCameraID[21] = {};
    uint32_t m_ulEncodeType = 0;   ///< selects the decoder plug-in
    uint32_t m_ulVideoFormat = 0;  ///< suggests the picture size
    uint32_t m_lWnd = 0;           ///< the pane to draw into; 0 for none
    char m_pszCameraName[31] = {};

    // Only for a business that is sent to a remote decoder.
    char m_pszDecoderID[21] = {};
    uint32_t m_ulChannelID = 0;
    uint16_t m_usRemoteDispatchPort = 0;  ///< host byte order; assigned by the stream manager
    uint32_t m_ulDecoderIP = 0;           ///< network byte order; the one address that the relay serves
};

class CVideoBusiness : public CBusiness {
public:
    uint32_t m_lProtocolType = PROTOCOL_TYPE_UDP;  ///< a receiver takes any other value as TCP
    char m_pszSessionID[21] = {};
    uint32_t m_ulStreamID = 0;
    uint32_t m_ulServerIP = 0;    ///< network byte order
    uint16_t m_usServerPort = 0;  ///< network byte order
    bool m_bUseVTDU = true;       ///< the stream comes through the media relay, not straight from the server
    bool m_bIsPlayingAudio = false;
    bool m_bIsLocalRecording = false;
    char m_pszRecordFilePath[256] = {};  ///< file or folder of the local recording
    uint32_t m_lRecordFileType = RECORD_FILE_TYPE_TQ8;
    uint32_t m_ulStreamCallBackType = 0;  ///< what goes to the page: 1 video, 2 audio, 3 both
};

class CRealVideoBusiness : public CVideoBusiness {
public:
    bool m_bIsAudioCalling = false;
};

class CPlayNetRecordBusiness : public CVideoBusiness {
public:
    uint32_t m_lVideoSource = 0;   ///< where the platform keeps the recording
    char m_pszStartTime[15] = {};  ///< YYYYMMDDhhmmss, local time
    char m_pszEndTime[15] = {};
};

class CDownloadRecordBusiness : public CPlayNetRecordBusiness {
public:
    char m_pszDownloadFilePath[256] = {};  ///< file or folder
};

class CPlayLocalRecordBusiness : public CVideoBusiness {
public:
    char m_pszLocalFileName[256] = {};
};
