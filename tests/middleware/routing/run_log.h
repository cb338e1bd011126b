#pragma once

#include "middleware/runtime/log.h"
#include "tests/support/files.h"

/// The middleware's log at its most detailed level, from construction to Read, for tests of what it says.
class CRunLog {
public:
    CRunLog() {
        SetLogPath((m_folder / "ravo.log").native());
        SetLogLevel(LOG_LEVEL_DEBUG);
        StartLogModule();
    }
    ~CRunLog() { StopLogModule(); }

    /// Ends the log and gives all that it holds.
    std::string Read() {
        StopLogModule();
        return FileContent(m_folder / "ravo.log");
    }

private:
    CTempDir m_folder;
};
