/*
 * Loads the counting plug-in, starts the middleware with settings that name it, and logs in
 * through the given port. From then on calls to the plug-in arrive in OnDecoderCall, which finds
 * the pane of each frame and passes both to the events. The observer is set before InitQiv, so
 * that it is in place when the middleware first uses the plug-in.
 */
#include "bench/support/middleware/client.h"

#include <dlfcn.h>

#include "bench/support/measure.h"
#include "platform/text/text.h"
#include "tests/support/counting_decoder/counting_decoder.h"
#include "tests/support/simulator_login.h"

namespace {

constexpr size_t MAX_DEVICES = 1000;

}  // namespace

CClient::CClient(uint16_t port, EVENTS events) : m_events(std::move(events)) {
    void* const plugin = dlopen(COUNTING_DECODER_FIRST, RTLD_NOW);
    Require(plugin, "the counting plug-in cannot be loaded");
    const auto observe = reinterpret_cast<decltype(&SetDecoderObserver)>(dlsym(plugin, "SetDecoderObserver"));
    observe([](void* pSelf, const DECODER_CALL& call) { return static_cast<CClient*>(pSelf)->OnDecoderCall(call); },
            this);

    PutFile(m_base / "conf/RAVO.ini", FileContent(SHIPPED_INI) + "[EncoderType_SoftDecoder]\n0x30=" +
                                          PlugInSetting(COUNTING_DECODER_FIRST) + "\n");
    Succeed(m_pBus->InitQiv(), "InitQiv");
    const auto notify = [](UNIFY_CALLBACK_PARAM* pParam, void* pSelf) {
        static_cast<CClient*>(pSelf)->m_events.onNotify(*pParam);
        return 0u;
    };
    Succeed(m_pBus->RegisterCallBack(CALLBACK_TYPE_UNIFY, notify, this), "RegisterCallBack");
    Succeed(LogInWithTree(*m_pBus, port, MAX_DEVICES), "Login and GetDeviceList");
}

CClient::~CClient() {
    // This runs while the members still exist, because callbacks use m_events and m_panes.
    m_pBus->FreeQiv();
}

int32_t CClient::OnDecoderCall(const DECODER_CALL& call) {
    if (call.name == "GetInstance") return m_instances++;
    // The number given by GetInstance comes back as the handle and picks the slot. Window 0x10003
    // gives pane 3, and `at` throws for an instance beyond the last slot.
    if (call.name == "Start") m_panes.at(call.handle) = call.value - FIRST_WINDOW;
    if (call.name == "InsertBuffer") m_events.onFrame(m_panes[call.handle], call.payload);
    return 0;
}

void Succeed(uint32_t result, const char* request) {
    Require(result == RAVO_OK, Format("%s gives 0x%X", request, result));
}
