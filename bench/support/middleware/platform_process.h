#pragma once

#include "platform/files/files.h"
#include "simulator/platform.h"

/// The simulator in a child process, which keeps its work out of this process's CPU time. Make it before any thread.
class CPlatformProcess {
public:
    /// Opens the channel with this number, counted from 0, and gives its stream ID.
    using Opener = std::function<uint32_t(sim::CPlatform& platform, int number)>;

    /// Besides serving clients that log in, it opens so many channels for baselines, which have no signalling.
    CPlatformProcess(const sim::Options& options, int bareChannels, const Opener& open);
    ~CPlatformProcess();

    uint16_t Port() const { return m_port; }

    /// A TCP connection on which the packets of one of those channels come next.
    CFileDescriptor ConnectBare(int number) const;

private:
    pid_t m_child = 0;
    uint16_t m_port = 0;
    uint16_t m_mediaPort = 0;
    std::vector<uint32_t> m_streams;
};
