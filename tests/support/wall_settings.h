#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

/// Settings for RAVO.ini that switch the video wall on, on ports that no other test uses meanwhile.
class CWallSettings {
public:
    /// Claims a block of ports, below those that the system hands out, by holding its first.
    CWallSettings() {
        for (; m_first < LAST_PORT; m_first += BLOCK) {
            const sockaddr_in address{AF_INET, htons(m_first), {htonl(INADDR_LOOPBACK)}};
            if (bind(m_claim, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return;
        }
        throw std::runtime_error("no free block of ports");
    }
    CWallSettings(const CWallSettings&) = delete;
    ~CWallSettings() { close(m_claim); }

    uint16_t ListenPort() const { return m_first + 1; }

    std::string Text() const {
        return "[FUNTIONTYPE_CFG]\nFunctionType=0x01\n[REMOTE_DECODER_LISTEN_PORT]\nListenPort=" +
               std::to_string(ListenPort()) +
               "\n[VIDEO_DATA_DISTRIBUTE_PORR_RANGE]\nPortStart=" + std::to_string(m_first + 2) +
               "\nPortEnd=" + std::to_string(m_first + BLOCK - 1) + "\n";
    }

private:
    static constexpr uint16_t BLOCK = 20, LAST_PORT = 32000;

    const int m_claim = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    uint16_t m_first = 30100;
};
