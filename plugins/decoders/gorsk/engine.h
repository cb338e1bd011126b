#pragma once

#include <thread>

#include "platform/codecs/frame_queue.h"
#include "platform/codecs/qo_h264dec.h"
#include "platform/codecs/rate_meter.h"
#include "platform/codecs/screen.h"
#include "plugins/decoders/decode_sink.h"
#include "plugins/decoders/gorsk/frame.h"

/// One stream: a queue and a thread for its video, and the same for its audio. Any thread may call anything.
class CGorskEngine {
public:
    explicit CGorskEngine(int32_t handle) : m_sink{handle} {}
    ~CGorskEngine() { Stop(); }

    /// False when running already, or when the decoder or a thread cannot be made. Pictures go to `window` from the
    /// next one on, even when the stream was running already; that one is drawn on a display set up afresh.
    bool Start(int32_t window);
    /// Returns as soon as the threads have ended, and blanks the pane. False when not running.
    bool Stop();

    /// Never waits for a decoder: what cannot be used or queued is dropped.
    void Insert(ByteView payload);

    void SetAudioOn(bool on) { m_audioOn = on; }
    CSoundOutput& Output() { return m_output; }

    /// Repaints, and hands the next picture to the callback twice.
    void Refresh();
    /// Writes the last picture at once; false if there is none.
    bool Capture(const char* path) const;

    /// Rates are measured from the first time that they are asked for.
    uint32_t FrameRate();
    uint32_t BitRate();
    uint32_t FrameCount() const { return m_frameCount; }

    void SetSelector(uint32_t selector) { m_selector = selector; }
    void SetCallback(DECODE_CALLBACK callback, void* user);

private:
    void Halt();
    void RunVideo();
    void RunAudio();
    void Present(CPicture picture, const GORSK_FRAME_HEADER& header);
    CDecodeSink Sink() const;

    std::mutex m_runMutex;  ///< for Start, Stop and admission; the engine's threads never take it
    bool m_isRunning = false;
    std::atomic<int32_t> m_window = 0;        ///< 0: frames are counted, not decoded
    std::atomic<bool> m_isNewWindow = false;  ///< the display is set up at the next picture
    CSequenceCheck m_sequenceCheck;
    CFrameQueue<GORSK_FRAME> m_videoQueue, m_audioQueue;

    mutable std::mutex m_sinkMutex;
    CDecodeSink m_sink;
    std::atomic<uint32_t> m_selector = STREAM_VIDEO_AND_AUDIO;
    std::atomic<bool> m_audioOn = false, m_refreshRequested = false;

    std::atomic<bool> m_measuresFrameRate = false, m_measuresBitRate = false;
    CRateMeter m_frameRate, m_bitRate;
    std::atomic<uint32_t> m_frameCountBase = 0, m_frameCount = 0;

    CQo264Decoder m_decoder;
    CScreen m_screen;
    CSoundOutput m_output;
    std::jthread m_videoThread, m_audioThread;
};
