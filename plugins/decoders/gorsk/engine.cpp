/*
 * Runs one stream on two threads, one for pictures and one for sound, each fed by its own queue.
 * Insert parses a payload, checks its sequence and queues it by type. The video thread paces,
 * decodes and deinterlaces, then hands pictures to the callback and the screen; the audio thread
 * sends samples either to the callback or to the sound output. Start, Stop and Insert exclude one
 * another through m_runMutex, while m_sinkMutex guards the callback alone.
 */
#include "plugins/decoders/gorsk/engine.h"

#include <pthread.h>

#include <utility>

#include "plugins/decoders/gorsk/colour.h"
#include "plugins/decoders/gorsk/deinterlacer.h"
#include "plugins/decoders/gorsk/voice.h"

bool CGorskEngine::Start(int32_t window) {
    const std::lock_guard lock(m_runMutex);
    // The window is taken even by a start that fails because the stream runs already: its next picture moves there.
    m_window = window;
    // Set after the window, because the video thread clears this flag and then reads m_window. The
    // other way round, it could attach the old window and miss the new one.
    m_isNewWindow = true;
    if (m_isRunning || !m_decoder.Qo264DecCreate(true)) return false;
    m_videoQueue.Open();
    m_audioQueue.Open();
    try {
        m_videoThread = std::jthread([this] { RunVideo(); });
        m_audioThread = std::jthread([this] { RunAudio(); });
        m_isRunning = true;
    } catch (const std::system_error&) {
        // If the second thread cannot be created, the first one already runs; Halt ends it and
        // releases the decoder, and m_isRunning stays false.
        Halt();
    }
    return m_isRunning;
}

bool CGorskEngine::Stop() {
    const std::lock_guard lock(m_runMutex);
    if (!std::exchange(m_isRunning, false)) return false;
    m_audioOn = false;
    Halt();
    return true;
}

void CGorskEngine::Halt() {
    // Closing the queues comes first, since assigning an empty jthread joins the old thread, which
    // may be waiting for a frame. Output, screen and decoder follow the joins because the threads
    // use them.
    m_videoQueue.Close();
    m_audioQueue.Close();
    m_videoThread = {};
    m_audioThread = {};
    m_output.Close();
    m_screen.Detach();
    m_decoder.Qo264DecDestroy();
}

void CGorskEngine::Insert(ByteView payload) {
    auto frame = GORSK_FRAME::Parse(payload);
    const std::lock_guard lock(m_runMutex);
    // The sequence check comes last, so it sees no frame that a stopped stream or a failed parse
    // has ruled out.
    if (!m_isRunning || !frame || !m_sequenceCheck.Admits(frame->header)) return;
    if (m_measuresBitRate) m_bitRate.Add(8 * frame->data.size());

    const uint8_t type = frame->header.type;
    if (type == GORSK_I_FRAME || type == GORSK_P_FRAME) {
        // A picture frame that is not queued, whether unwanted or refused, is reported to the
        // sequence check as a break; a refused audio frame is not.
        if (m_selector == STREAM_AUDIO_ONLY || !m_videoQueue.Push(std::move(*frame))) m_sequenceCheck.Break();
    } else if (type == GORSK_AUDIO_FRAME && m_selector != STREAM_VIDEO_ONLY) {
        m_audioQueue.Push(std::move(*frame));
    }
}

void CGorskEngine::RunVideo() {
    using Clock = std::chrono::steady_clock;
    pthread_setname_np(pthread_self(), "gorsk-video");
    CDeinterlacer deinterlacer;
    Clock::time_point lastPicture = Clock::now();
    for (bool isFirst = true; const auto frame = m_videoQueue.Pop(); isFirst = false) {
        const GORSK_FRAME_HEADER& header = frame->header;
        // The frame in hand has left the queue already, hence the + 1.
        const Clock::time_point due = lastPicture + PictureInterval(header.frameRate, m_videoQueue.Size() + 1);
        if (due > Clock::now() && !m_videoQueue.Pause(due, UNPACED_QUEUE_SIZE)) return;
        // The next interval counts from the actual time rather than the due time, so a delay is
        // not made up by a burst.
        lastPicture = Clock::now();

        if (isFirst) m_frameCountBase = header.sequence;
        // Counts by sequence number: if the first frame had 100, the frame with 130 gives 30.
        m_frameCount = header.sequence - m_frameCountBase;
        // Without a window nothing is decoded, yet the pacing and the frame count go on.
        if (m_window == 0) continue;
        // The first call feeds the data; the calls without an argument fetch further pictures
        // until none is left.
        for (auto decoded = m_decoder.Qo264DecFrame(frame->data); decoded; decoded = m_decoder.Qo264DecFrame()) {
            // A new window gets a display of its own, and fields from the old one are no history for it.
            if (m_isNewWindow.exchange(false)) {
                m_screen.Attach(m_window);
                deinterlacer = {};
            }
            if (decoded->structure == PICTURE_FRAME) {
                // A whole frame interrupts the run of fields, so the history is dropped.
                deinterlacer = {};
                Present(decoded->picture, header);
            } else if (auto whole = deinterlacer.Run(decoded->picture, decoded->structure == PICTURE_SECOND_FIELD)) {
                m_measuresFrameRate = true;
                Present(*whole, header);
            }
        }
    }
}

void CGorskEngine::Present(CPicture picture, const GORSK_FRAME_HEADER& header) {
    if (m_measuresFrameRate) m_frameRate.Add(1);
    if (const CDecodeSink sink = Sink()) {
        const std::vector<uint8_t> planes = PackPlanes(picture.view);
        do {
            sink.Deliver(planes, {picture.view.width, picture.view.height, static_cast<int32_t>(header.stampMs),
                                  DECODED_TYPE_VIDEO, header.frameRate});
        } while (m_refreshRequested.exchange(false));
    }
    picture.convert = ConvertGorskColours;
    m_screen.Show(picture);
}

void CGorskEngine::RunAudio() {
    pthread_setname_np(pthread_self(), "gorsk-audio");
    CGorskVoice voice;
    bool wasAudible = false;
    while (const auto frame = m_audioQueue.Pop()) {
        m_frameCount = frame->header.sequence - m_frameCountBase;
        const CDecodeSink sink = Sink();
        // A callback takes the place of the sound output, so the device is not opened while one is
        // set.
        const bool on = m_audioOn, audible = on && !sink;
        // Opening is tried once each time that sound is switched on: without a device it is slow, and fails again.
        if (std::exchange(wasAudible, audible) != audible) audible ? void(m_output.Open()) : m_output.Close();
        if (!on) continue;
        voice.Decode(*frame, [&](std::span<const int16_t> samples) {
            sink ? sink.DeliverSound(samples, frame->header.stampMs) : m_output.Play(samples);
        });
    }
}

void CGorskEngine::Refresh() {
    m_refreshRequested = true;
    m_screen.Repaint();
}

bool CGorskEngine::Capture(const char* path) const {
    const std::vector<uint8_t> bitmap = m_screen.Snapshot();
    // Without a snapshot the answer is false and no file is written.
    return !bitmap.empty() && WriteBmpFile(path, bitmap);
}

uint32_t CGorskEngine::FrameRate() {
    // The first question switches the counting on, so an idle counter costs nothing until someone
    // asks.
    m_measuresFrameRate = true;
    return m_frameRate.Rate();
}

uint32_t CGorskEngine::BitRate() {
    m_measuresBitRate = true;
    return m_bitRate.Rate();
}

void CGorskEngine::SetCallback(DECODE_CALLBACK callback, void* user) {
    const std::lock_guard lock(m_sinkMutex);
    m_sink = {m_sink.handle, callback, user};
}

CDecodeSink CGorskEngine::Sink() const {
    const std::lock_guard lock(m_sinkMutex);
    // Answers a copy, so the callback runs without the lock. A thread that took its copy earlier
    // may still call the old callback after SetCallback has returned.
    return m_sink;
}
