#pragma once

#include <array>
#include <atomic>
#include <functional>

#include "middleware/control/icontrol_bus.h"
#include "tests/support/counting_decoder/decoder_call.h"
#include "tests/support/files.h"

/// The whole middleware with the shipped settings, logged in, showing into a plug-in that decodes nothing.
class CClient {
public:
    static constexpr uint32_t FIRST_WINDOW = 0x10000;

    /// Both run on the middleware's threads, several at once, until the client is destroyed.
    struct EVENTS {
        /// What InsertBuffer gets. `pane` counts from FIRST_WINDOW.
        std::function<void(uint32_t pane, std::span<const uint8_t> payload)> onFrame;
        std::function<void(const UNIFY_CALLBACK_PARAM&)> onNotify = [](const auto&) {};
    };

    CClient(uint16_t port, EVENTS events);
    ~CClient();

    IControlBus* operator->() const { return m_pBus.get(); }

private:
    static constexpr size_t MAX_INSTANCES = 1024;

    /// Takes no lock, unlike the tests' observer, whose cost would count as the middleware's.
    int32_t OnDecoderCall(const DECODER_CALL& call);

    const EVENTS m_events;
    const CTempDir m_base;
    std::atomic<int32_t> m_instances = 0;
    std::array<uint32_t, MAX_INSTANCES> m_panes{};  ///< by instance
    const std::unique_ptr<IControlBus> m_pBus = CreateControlBus({m_base.Path()});
};

/// Throws unless a request has succeeded.
void Succeed(uint32_t result, const char* request);
