#pragma once

#include <dlfcn.h>
#include <gmock/gmock.h>

#include "platform/surface/surface.h"
#include "platform/text/bytes.h"
#include "plugins/decoders/decoder_interface.h"
#include "simulator/frames.h"
#include "simulator/probes.h"
#include "tests/support/wait.h"

/// Calls an export of a loaded plug-in on its instance.
#define CALL(plugin, name, ...) (plugin).Find<decltype(&name)>(#name)((plugin).handle __VA_OPT__(, ) __VA_ARGS__)

/// One instance of a shipped plug-in, loaded as the middleware does it, with a pane to draw in.
class CPlugin {
public:
    struct CDecoded {
        FRAME_INFO info;
        std::vector<uint8_t> data;
    };

    explicit CPlugin(const std::string& name)
        : m_library(dlopen((WENDREL_STAGE "/middle/bin/lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)),
          handle(Find<decltype(&GetInstance)>("GetInstance")()) {
        pane.Resize({200, 150});
    }
    ~CPlugin() { CALL(*this, ReleaseInstance); }

    template <class Function>
    Function Find(const char* name) const {
        return reinterpret_cast<Function>(dlsym(m_library, name));
    }

    int32_t Insert(ByteView payload) { return CALL(*this, InsertBuffer, payload.data(), payload.size()); }

    void Listen() {
        const DECODE_CALLBACK keep = [](int32_t port, const uint8_t* data, int32_t size, const FRAME_INFO* info,
                                        void* user, void*) {
            auto& self = *static_cast<CPlugin*>(user);
            EXPECT_EQ(port, self.handle);
            const std::lock_guard lock(self.m_mutex);
            self.m_decoded.push_back({*info, {data, data + size}});
        };
        EXPECT_EQ(CALL(*this, SetDecCallBack, keep, this), 0);
    }

    /// All that has reached the callback, once there are `count` at least.
    std::vector<CDecoded> Await(size_t count) {
        std::vector<CDecoded> decoded;
        EXPECT_TRUE(Eventually([&] {
            const std::lock_guard lock(m_mutex);
            return (decoded = m_decoded).size() >= count;
        }));
        return decoded;
    }

    std::optional<sim::Mark> Shown() { return ShownIn(pane); }

    /// The camera and picture that `window` shows.
    static std::optional<sim::Mark> ShownIn(CSurfaceWindow& window) {
        const CScreenPicture* frame = window.Picture();
        if (!frame) return {};
        const auto [width, height] = frame->size;
        return sim::ReadMark(width, height,
                             [&](int x, int y) { return frame->pixels[y * frame->size.width + x] >> 8 & 0xFF; });
    }

private:
    void* const m_library;
    std::mutex m_mutex;
    std::vector<CDecoded> m_decoded;

public:
    const int32_t handle;
    CSurfaceWindow pane{[] {}};
};

/// What a camera sends, as the plug-in gets it.
inline std::vector<std::vector<uint8_t>> Payloads(int camera, const sim::Video& video, int pictures) {
    auto frames = sim::MakeFrames(camera, video, pictures);
    for (auto& frame : frames) frame.erase(frame.begin(), frame.begin() + sim::FRAME_HEADER_SIZE);
    return frames;
}
