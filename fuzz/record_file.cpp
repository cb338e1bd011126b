// A record file as playback reads it: its header, then frames forward, after seeks, and backward.

#include "fuzz/media_frame.h"
#include "fuzz/middleware_log.h"
#include "middleware/media/tq8_record_file.h"
#include "middleware/runtime/ini_config.h"

namespace {

// Writes each input to one scratch file, overwritten every run, and reads it back through
// CTQ8RecordFile: up to 64 frames forward, one after each seek, then up to 64 key frames backward.
// A read that reports success must leave a frame no longer than the buffer, or the run traps. The
// seeds are recorded by the same class in write mode.
const std::filesystem::path& FilePath() {
    static const auto path = fuzz::Scratch() / "record.tq8";
    return path;
}

fuzz::Bytes Recording(bool download, uint32_t frames) {
    const auto path = fuzz::Scratch() / "seed.tq8";
    {
        CTQ8RecordFile writer;
        writer.Open({.path = path,
                     .bWrite = true,
                     .bDownload = download,
                     .strCameraID = "10000000000000000001",
                     .strStartTime = "20240101000000",
                     .strEndTime = "20240101010000"});
        // Every fourth frame is a key frame, and sizes grow by one: frame 5 has tick 3500, 45
        // bytes of video, 16 of sound and no key flag.
        for (uint32_t i = 0; i < frames; ++i)
            writer.WriteOneFrame(fuzz::MediaFrame(1000 + i * 500, 40 + i, 16, i % 4 == 0));
        writer.Close();
    }
    const auto content = ReadWholeFile(path);
    return content ? fuzz::Bytes(content->begin(), content->end()) : fuzz::Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LogEverything();
    fuzz::WriteSeeds({Recording(true, 12), Recording(false, 80)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CINIConfig config;
    static std::vector<uint8_t> buffer(FRAME_BUF_SIZE);
    fuzz::PutFile(FilePath(), fuzz::AsText(data, size));

    CTQ8RecordFile file;
    const TQ8_FILE_INIT_PARAM reading{.path = FilePath(), .pINIConfig = &config};
    RECORD_FILE_INFO info{};
    if (file.Open(reading) != 0 || file.ParseFile(info) != 0 || file.Open(reading) != 0) return 0;
    // A frame that is read is whole, and fits.
    RECORD_FRAME_INFO frame;
    // Looks at frame by reference; the read passed as its argument has already filled it when the
    // body runs.
    const auto read = [&](uint32_t result) {
        if (result == 0 && frame.stHeader.Length() > buffer.size()) __builtin_trap();
        return result == 0;
    };
    for (int i = 0; i < 64 && read(file.ReadOneFrame(buffer, frame)); ++i) {
    }
    // Ends with 1 after 7200, so a seek back is tried too. A failed seek only skips its read.
    for (const uint32_t second : {0u, 31u, 95u, 7200u, 1u}) {
        if (file.MoveInputFileReadPtr(second) == 0) read(file.ReadOneFrame(buffer, frame));
    }
    for (int i = 0; i < 64 && read(file.BackPlay_ReadLastKeyFrame(buffer, frame)); ++i) {
    }
    return 0;
}
