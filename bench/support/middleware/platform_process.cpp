/*
 * Forks a child that runs the simulator, and connects to it. The child sends one greeting over a
 * socket pair: its two ports, then the stream IDs of the bare channels. The constructor waits for
 * that, so the ports are known once the object exists, and ConnectBare later uses the media port
 * with one of those IDs.
 */
#include "bench/support/middleware/platform_process.h"

#include <arpa/inet.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "bench/support/measure.h"
#include "middleware/media/media_wire.h"

namespace {

std::vector<uint8_t> Receive(const CFileDescriptor& socket, size_t count) {
    std::vector<uint8_t> bytes(count);
    // MSG_WAITALL waits for all the bytes; fewer mean that the other end has closed or the call
    // has failed.
    Require(recv(socket.Get(), bytes.data(), count, MSG_WAITALL) == std::ssize(bytes), "the simulator does not answer");
    return bytes;
}

// Being noexcept, it ends the child on an exception, which would otherwise travel on into the
// child's copy of the benchmark.
[[noreturn]] void Serve(const CFileDescriptor& parent, const sim::Options& options, int bareChannels,
                        const CPlatformProcess::Opener& open) noexcept {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sim::CPlatform platform(options);
    sim::CWriter greeting;
    greeting.Le16(platform.Port()).Le16(platform.MediaPort());
    for (int number = 0; number < bareChannels; ++number) greeting.Le32(open(platform, number));
    if (WriteAll(parent.Get(), AsText(greeting))) pause();
    _exit(EXIT_FAILURE);
}

}  // namespace

CPlatformProcess::CPlatformProcess(const sim::Options& options, int bareChannels, const Opener& open) {
    int ends[2];
    Require(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "no socket for the simulator");
    CFileDescriptor toChild(ends[0]), toParent(ends[1]);
    m_child = fork();
    Require(m_child >= 0, "no process for the simulator");
    if (m_child == 0) Serve(toParent, options, bareChannels, open);
    // With this copy left open, the parent would wait forever for a child that died before its
    // greeting.
    toParent = CFileDescriptor();

    // Two ports of 2 bytes and, for example, seven IDs of 4 make 32 bytes.
    const auto greeting = Receive(toChild, 2 * sizeof(uint16_t) + bareChannels * sizeof(uint32_t));
    CByteReader reader(greeting);
    m_port = reader.U16();
    m_mediaPort = reader.U16();
    while (reader.Remaining() > 0) m_streams.push_back(reader.U32());
}

CPlatformProcess::~CPlatformProcess() {
    kill(m_child, SIGKILL);
    // Without this the killed child would remain as a zombie.
    waitpid(m_child, nullptr, 0);
}

CFileDescriptor CPlatformProcess::ConnectBare(int number) const {
    CFileDescriptor connection(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in server{AF_INET, htons(m_mediaPort), {htonl(INADDR_LOOPBACK)}};
    Require(connect(connection.Get(), reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
                WriteAll(connection.Get(), AsText(MakeMediaRequest(true, "", m_streams.at(number)))) &&
                MediaReplyError(Receive(connection, MEDIA_REPLY_SIZE)) == 0,
            "the simulator refuses a stream");
    return connection;
}
