#pragma once

// What the soak asks of the client's files and of its process.

#include <sys/types.h>

#include <filesystem>
#include <string>

/// Whether a recording plays from its first frame to its last whole one.
struct RecordingCheck {
    bool hasKeyFrame = false;  ///< its first frame is on disk whole
    bool plays = false;
    size_t frames = 0;
    std::string fault;  ///< in words, when it has a key frame and does not play
};

RecordingCheck CheckRecording(const std::filesystem::path& file);

/// The settings files that a client in `base` leaves: the middleware's, readable and with every section it needs,
/// and the last login, which holds a number.
bool SettingsAreWhole(const std::filesystem::path& base, std::string& fault);

/// Of a running process, or of this one with 0.
struct ProcessReading {
    size_t descriptors = 0;
    size_t threads = 0;
    double pssMegabytes = 0;
    /// Of that, the process's own memory, not pages of files that it has mapped, such as its libraries' code, which
    /// the system drops and reads again as it needs the room.
    double anonMegabytes = 0;
};

ProcessReading ReadProcess(pid_t process = 0);
