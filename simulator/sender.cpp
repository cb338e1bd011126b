/*
 * Streams one channel over one connection on the calling thread, until the feed is cut or a send
 * fails. Run repeats Step, which sends pushed frames, seeks, sends pictures that are due, finishes
 * a file or sleeps. Frames come from the source, are cut into packets in a buffer and leave
 * through CWire, which can lose, repeat or swap them. Other threads steer it by changing the
 * channel or feed under the core's mutex and waking the feed, so shared state must be looked at
 * again after every wait or send.
 */
#include "simulator/sender.h"

#include <random>

#include "simulator/frames.h"

namespace sim {
namespace {

/// An unpaced stream is written in pieces of about this size.
constexpr size_t BATCH_BYTES = 256 << 10;
/// Frames that overtook the start report would make the client refuse it, so they wait for its answer this long.
constexpr auto PROGRESS_ANSWER_LIMIT = std::chrono::seconds(5);
/// A stream that has fallen further behind does not try to catch up.
constexpr auto LARGEST_BACKLOG = std::chrono::seconds(1);

/// Puts packets on a connection, and mistreats them as asked.
class CWire {
public:
    CWire(const CSocket& socket, std::optional<Address> peer) : m_socket(socket), m_peer(peer) {}

    bool SendRaw(ByteView bytes) const { return m_peer ? m_socket.SendTo(*m_peer, bytes) : m_socket.Send(bytes); }

    bool SendPackets(ByteView packets, const MediaFaults& faults) {
        // Without a peer or faults the whole buffer goes out in one call. Flush comes first, so a
        // packet held back before the faults were switched off is still sent, and ahead of the
        // newer ones.
        if (!m_peer && faults.loss + faults.duplication + faults.reordering == 0) return Flush() && SendRaw(packets);
        for (CReader rest(packets); rest.Left() > 0;) {
            // A second reader looks ahead at the length in the last two bytes of the head, so
            // `rest` can then take head and body as one piece.
            const size_t bodySize = CReader(packets, packets.size() - rest.Left() + PACKET_HEAD_SIZE - 2).Le16();
            const ByteView packet = rest.Raw(PACKET_HEAD_SIZE + bodySize);
            if (Happens(faults.loss)) continue;
            // At most one packet is held, and it follows the next one sent: 1, 2 leave as 2, 1. A
            // lost packet does not release it.
            if (m_late.empty() && Happens(faults.reordering)) {
                m_late.assign(packet.begin(), packet.end());
                continue;
            }
            if (!SendRaw(packet) || (Happens(faults.duplication) && !SendRaw(packet)) || !Flush()) return false;
        }
        return true;
    }

    /// Sends the packet that was held back, if any.
    bool Flush() { return m_late.empty() || SendRaw(std::exchange(m_late, {})); }

private:
    bool Happens(double chance) { return chance > 0 && std::bernoulli_distribution(chance)(m_random); }

    const CSocket& m_socket;
    const std::optional<Address> m_peer;
    // Has the default seed, so each connection draws from the same series of random numbers.
    std::mt19937 m_random;
    Bytes m_late;
};

/// Holds the core's mutex except while it waits, encodes or sends.
class CSender {
public:
    CSender(Core& core, Channel& channel, Feed& feed, const CSocket& socket)
        : m_lock(core.mutex),
          m_core(core),
          m_channel(channel),
          m_info(channel.info),
          m_feed(feed),
          m_video(core.state.cameras[m_info.camera].video),
          m_source(m_info.camera, m_video),
          m_wire(socket, feed.peer) {}

    void Run() {
        if (m_info.fileType && m_channel.link && !m_channel.startReport) AnnounceStart();
        m_due = Clock::now();
        while (Step()) {
        }
        --m_info.connections;
        // This may destroy the feed, so nothing may use m_feed afterwards.
        std::erase_if(m_channel.feeds, [this](const auto& feed) { return feed.get() == &m_feed; });
    }

private:
    template <class Work>
    bool Unlocked(Work work) {
        // The work must use only what this thread owns or has copied, since others may change the
        // core meanwhile.
        m_lock.unlock();
        const bool sent = work();
        m_lock.lock();
        return sent;
    }

    void AnnounceStart() {
        // Set before the mutex is released, so that TakeProgressAnswer can recognise the answer.
        // It also keeps later connections of the channel from announcing again.
        m_channel.startReport = m_core.NextReportNumber();
        m_channel.link->Post({ProgressReport(*m_channel.startReport, {m_info.id, 1, 0, 0, m_video.firstTick})});
        // The result is not needed: after a cut Step ends the stream, and after the time limit it
        // starts without an answer.
        m_feed.wake.wait_for(m_lock, PROGRESS_ANSWER_LIMIT, [this] { return m_info.progressAnswered || m_feed.cut; });
    }

    /// Does the next thing, or waits for it. False ends the connection.
    bool Step() {
        // Comes before the test for a cut, so frames already pushed still go out.
        if (!m_feed.pushed.empty()) return SendPushed();
        if (m_feed.cut) return false;
        if (const auto seconds = std::exchange(m_feed.seekTo, {})) m_source.Seek(*seconds);

        const bool active = m_info.open && !m_channel.paused && m_video.source != Source::Silent;
        if (active && m_source.Position() < End()) {
            if (Clock::now() >= m_due) return SendPictures();
            m_feed.wake.wait_until(m_lock, m_due);
        } else if (active && m_info.fileType && !m_info.finished) {
            return Finish();
        } else {
            m_feed.wake.wait(m_lock);
            // Time spent paused or idle is not made up: the next picture is due now at the
            // earliest.
            m_due = std::max(m_due, Clock::now());
        }
        return true;
    }

    uint32_t End() const { return m_info.fileType ? m_channel.seconds * FRAME_RATE : m_video.limit; }

    bool IsDownload() const {
        return m_info.fileType == FILE_DOWNLOAD || (m_info.fileType == FILE_FRONT_END && !m_channel.steered);
    }

    Clock::duration Interval() const {
        const Clock::duration normal = m_video.interval;
        // A front-end playback has a second in which to show that it is no download.
        if (IsDownload() && (m_info.fileType == FILE_DOWNLOAD || m_source.Position() >= FRAME_RATE)) {
            const uint32_t multiple = m_core.state.paceDownloads ? m_channel.speed.value_or(0) : 0;
            // Zero means unpaced, and SendPictures then fills whole batches.
            return multiple ? normal / multiple : Clock::duration::zero();
        }
        const uint32_t level = m_channel.speed.value_or(0);
        // Level 3 is normal speed, as 8 / 8 leaves the interval alone. Level 1 makes it four times
        // as long, level 5 a quarter.
        return level >= 1 && level <= 5 ? normal * 8 / (1 << level) : normal;
    }

    bool SendPictures() {
        const Clock::duration interval = Interval();
        // Faults and pose are copied here because the work below runs without the mutex.
        const MediaFaults faults = m_core.state.media;
        const Pose pose = m_info.fileType ? Pose() : m_core.state.cameras[m_info.camera].ptz.Now();
        const uint32_t first = m_source.Position();
        const uint32_t end = interval.count() > 0 ? first + 1 : End();
        if (std::exchange(m_feed.keyFrameWanted, false)) m_source.RequestKeyFrame();
        // Counts from the last due time, not from now, so small delays are made up. After a stall
        // of three seconds only the last one is: at 40 ms that is about 25 pictures in a rush.
        m_due = std::max(m_due + interval, Clock::now() - LARGEST_BACKLOG);

        const bool sent = Unlocked([&] {
            m_packets.Clear();
            while (m_source.Position() < end && m_packets.Size() < BATCH_BYTES) {
                for (const Bytes& frame : m_source.Next(pose)) AppendPackets(m_packets, ++m_frameId, frame);
            }
            // Behind the limit no later packet would release one that is held back, so it is
            // flushed here. Finish does this for files.
            return m_wire.SendPackets(m_packets, faults) && (m_source.Position() < m_video.limit || m_wire.Flush());
        });
        m_info.pictures += m_source.Position() - first;
        return sent;
    }

    bool SendPushed() {
        // Taken off the queue before the mutex is released, as others may add to it during the
        // send.
        const Bytes next = std::move(m_feed.pushed.front());
        m_feed.pushed.pop_front();
        const MediaFaults faults = m_core.state.media;
        return Unlocked([&] {
            m_packets.Clear();
            AppendPackets(m_packets, ++m_frameId, next);
            return m_wire.SendPackets(m_packets, faults);
        });
    }

    bool Finish() {
        const bool download = IsDownload();
        const bool sent =
            Unlocked([&] { return m_wire.Flush() && (!download || m_wire.SendRaw(EndOfDownloadPacket(++m_frameId))); });
        // A seek may have arrived during the send. The file is then not finished, and Step goes on
        // from the new place.
        if (!sent || m_feed.seekTo) return sent;
        m_info.finished = true;
        if (m_channel.link)
            m_channel.link->Post({ProgressReport(m_core.NextReportNumber(), {m_info.id, 1, m_frameId})});
        return true;
    }

    // Declared first and so initialised first: the initialisers of m_video and m_source already
    // read what the mutex guards.
    std::unique_lock<std::mutex> m_lock;
    Core& m_core;
    Channel& m_channel;
    StreamInfo& m_info;
    Feed& m_feed;
    // A copy, so a change to the camera's video does not affect a stream that is running.
    const Video m_video;
    CFrameSource m_source;
    CWire m_wire;
    CWriter m_packets;
    uint32_t m_frameId = 0;
    Clock::time_point m_due;
};

}  // namespace

void SendStream(Core& core, Channel& channel, Feed& feed, const CSocket& socket) {
    CSender(core, channel, feed, socket).Run();
}

}  // namespace sim
