#pragma once

// The operator's side of the soak: the middleware, the shipped plug-ins and 36 panes in a process of their own,
// switched at random. It writes one line a second, and one at each quiet point:
//
//     stats SECONDS STARTS STOPS LOGINS REFUSALS PSS_MB
//     quiet DESCRIPTORS THREADS PSS_MB ANON_MB HEAP_MB KEPT_MB
//             all panes stopped, logged in, nothing being done: PSS once the allocator has given back what it
//             holds free, the part of it that is not files' pages, the heap that the allocator has handed out,
//             and PSS before it gave any back
//     done

#include <cstdint>
#include <filesystem>

struct SoakClientOptions {
    uint16_t port = 0;
    std::filesystem::path base;     ///< conf/ and logs/, and the last-login store under UserInfo/
    std::filesystem::path records;  ///< where recordings go
    uint32_t seconds = 60;
    uint32_t seed = 1;
    /// Between two actions. Settings are written every fifty.
    uint32_t paceMilliseconds = 90;
    /// Quiet points at the end of the warm-up and at the end. Off for clients that are killed.
    bool quietPoints = true;
};

/// The process's exit status.
int RunSoakClient(const SoakClientOptions& options);
