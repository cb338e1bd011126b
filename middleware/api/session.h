#pragma once

// The session with the access server, and the client's own settings.

#include "middleware/api/record.h"

/// Another access server of the platform.
struct ACCESS_NODE_INFO {
    char AccessName[33];
    char ZoneInfo[33];
    char AccessIP[16];
    char AccessDesc[257];
};
static_assert(sizeof(ACCESS_NODE_INFO) == 339);

inline constexpr size_t MAX_ACCESS_NODES = RAVO_ANSWER_BUFFER_SIZE / sizeof(ACCESS_NODE_INFO);

struct [[gnu::packed]] IPI_LOGIN {
    uint32_t ulSize = sizeof(IPI_LOGIN);
    char szServerIP[16];
    uint16_t usServerPort;
    char szDomain[30];
    char szUserName[30];
    char szPassword[64];
    uint8_t aucReserved[4];
    uint32_t ulAccessInfoCount;        ///< Out: the entries stored or, without a buffer, all there are.
    ACCESS_NODE_INFO* pAccessInfoBuf;  ///< May be null.
    uint32_t ulAccessInfoBufLen;       ///< In bytes.
};
static_assert(sizeof(IPI_LOGIN) == 158 + sizeof(void*));

/// A login as the signalling stack takes it.
struct [[gnu::packed]] LOGIN_INFO {
    char szUserName[31];
    char szPassword[65];  ///< In clear; only its digest is sent.
    char szDomain[31];
    char szServerIP[16];
    uint16_t usServerPort;
    uint8_t ucLoginFlag;
    char szSessionID[RAVO_ID_LEN + 1];  ///< Out.
    uint32_t ulAccessNodeNum;           ///< Out.
    uint32_t ulAccessNodeLen;           ///< Out, in bytes.
    ACCESS_NODE_INFO* pAccessNodeBuf;   ///< Room for MAX_ACCESS_NODES.
};
static_assert(sizeof(LOGIN_INFO) == 175 + sizeof(void*));

struct [[gnu::packed]] IPI_CHECKNEWVERSION {
    uint32_t ulSize = sizeof(IPI_CHECKNEWVERSION);
    char szServerIP[16];
    uint16_t usServerPort;
    uint8_t ucResult;  ///< Out, like the two texts.
    char szLink[256];
    char szMessage[256];
};
static_assert(sizeof(IPI_CHECKNEWVERSION) == 535);

/// A version check as the signalling stack takes it.
struct [[gnu::packed]] CHECK_VERSION_INFO {
    char szServerIP[16];
    uint16_t usServerPort;
    char szVersion[64];
    uint8_t ucResult;  ///< Out, like the two texts.
    char szLink[256];
    char szMessage[256];
};
static_assert(sizeof(CHECK_VERSION_INFO) == 595);

struct [[gnu::packed]] IPI_CHANGEUSERPASSWD {
    uint32_t ulSize = sizeof(IPI_CHANGEUSERPASSWD);
    char szUserName[31];
    char szDomain[31];
    char szOldPassword[65];
    char szNewPassword[65];
};
static_assert(sizeof(IPI_CHANGEUSERPASSWD) == 196);

struct [[gnu::packed]] IPI_GETSMSINFO {
    uint32_t ulSize = sizeof(IPI_GETSMSINFO);
    char pszSMSURL[65];  ///< Out.
};
static_assert(sizeof(IPI_GETSMSINFO) == 69);

struct [[gnu::packed]] SERVER_TIME_INFO {
    uint32_t ulServerTime;  ///< Seconds since 1970.
};

// The settings that the page can name. The last two are also the values of the first.
inline constexpr uint32_t RAVO_CONFIG_TYPE_LOCALRECORD_LIMIT_TYPE = 1;
inline constexpr uint32_t RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SECOND = 2;
inline constexpr uint32_t RAVO_CONFIG_TYPE_LOCALRECORD_MAX_SIZE = 3;

/// All out; of the two limits only the selected one is written.
struct [[gnu::packed]] IPI_GETCONFIGURATIONS {
    uint32_t ulSize = sizeof(IPI_GETCONFIGURATIONS);
    uint32_t LocalRecordLimitType;
    uint32_t LocalRecordMaxSecond;
    uint32_t LocalRecordMaxSize;  ///< MiB.
};
static_assert(sizeof(IPI_GETCONFIGURATIONS) == 16);

/// Of the two limits only the selected one is stored.
struct [[gnu::packed]] IPI_SETCONFIGURATIONS {
    uint32_t ulSize = sizeof(IPI_SETCONFIGURATIONS);
    uint32_t LocalRecordLimitType;
    uint32_t LocalRecordMaxSecond;
    uint32_t LocalRecordMaxSize;  ///< MiB.
    uint32_t aulReserved[2];
};
static_assert(sizeof(IPI_SETCONFIGURATIONS) == 24);
