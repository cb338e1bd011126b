// The egresses share their send workers; a plug-in that blocks must cost no other pane its frames or their order.

#include <future>
#include <map>
#include <set>

#include "simulator/frames.h"
#include "tests/middleware/routing/routing_rig.h"

namespace {

class SendWorkers : public CRoutingRig {
protected:
    // Silent cameras send nothing of their own accord, so the panes get just the frames that Send
    // pushes and can be checked by number.
    void SetUp() override {
        ASSERT_EQ(Boot(), 0u);
        SetVideo({.source = sim::Source::Silent});
    }

    /// `each` panes of every camera, started in turn.
    std::vector<CVideoBusiness*> Panes(int cameras, int each) {
        std::vector<CVideoBusiness*> panes;
        for (int i = 0; i < cameras * each; ++i) {
            // Pane i shows camera i % cameras + 1. The first panes therefore cover each camera
            // once, and later ones show the same cameras again.
            auto& pane = Business(BUSINESS_TYPE_REAL_VIDEO, i % cameras + 1);
            EXPECT_EQ(Start(pane), 0u);
            panes.push_back(&pane);
        }
        for (int camera = 0; camera < cameras; ++camera) {
            // Each camera has one connection however many panes show it. Waiting for it here keeps
            // Send from pushing frames before anyone receives them.
            EXPECT_TRUE(Eventually([&] { return m_platform.Stream(panes[camera]->m_ulStreamID).connections == 1; }));
        }
        return panes;
    }

    void Send(const std::vector<CVideoBusiness*>& panes, int cameras, int frames) {
        for (int camera = 0; camera < cameras; ++camera) {
            // The source is made at a camera's first Send and kept, so numbering goes on across
            // calls: two rounds of 30 give 0 to 59.
            auto& source = m_sources.try_emplace(camera, camera + 1, QuickVideo()).first->second;
            for (int i = 0; i < frames; ++i) {
                for (const auto& frame : source.Next()) m_platform.PushFrame(panes[camera]->m_ulStreamID, frame);
            }
        }
    }

    /// Every frame sent, once and in order, and only its camera's.
    void ExpectWhole(const CVideoBusiness& pane, int camera, size_t frames) {
        ASSERT_TRUE(Shows(pane, frames));
        const auto shown = Shown(pane);
        // Shows is content with more frames than asked for, so the exact count is what finds a
        // duplicate.
        ASSERT_EQ(shown.size(), frames);
        for (size_t i = 0; i < frames; ++i) {
            EXPECT_EQ(shown[i].camera, camera);
            EXPECT_EQ(shown[i].number, i);
        }
    }

    std::map<int, sim::CFrameSource> m_sources;
};

TEST_F(SendWorkers, PlugInsThatBlockHoldUpNoOtherPaneAndLoseNothingOnceTheyGoOn) {
    constexpr int CAMERAS = 5, EACH = 4, FRAMES = 30;
    const auto panes = Panes(CAMERAS, EACH);
    // Three panes of different cameras, so that a worker is stuck in each and more are needed.
    const std::set<uint32_t> stuck{panes[0]->m_lWnd, panes[6]->m_lWnd, panes[12]->m_lWnd};
    std::promise<void> release;
    // The future is shared because several workers wait on it at once, and a single set_value lets
    // them all go.
    m_plugin.SetHook([&, gate = release.get_future().share()](const DECODER_CALL& call, uint32_t window) {
        if (call.name == "InsertBuffer" && stuck.contains(window)) gate.wait();
        return 0;
    });

    Send(panes, CAMERAS, FRAMES);
    for (size_t i = 0; i < panes.size(); ++i) {
        if (!stuck.contains(panes[i]->m_lWnd)) ExpectWhole(*panes[i], i % CAMERAS + 1, FRAMES);
    }
    // Stopping a pane beside a stuck one waits for nobody else.
    EXPECT_EQ(Stop(*panes[5]), 0u);
    // Pane 5 shows camera 1 like the stuck pane 0. Pane 1 shows camera 2 like the stuck pane 6,
    // and must have all 60 frames while that one still blocks.
    Send(panes, CAMERAS, FRAMES);
    ExpectWhole(*panes[1], 2, 2 * FRAMES);

    release.set_value();
    for (size_t i = 0; i < panes.size(); ++i) {
        if (i != 5) ExpectWhole(*panes[i], i % CAMERAS + 1, 2 * FRAMES);
    }
}

TEST_F(SendWorkers, APaneWhosePlugInIsStuckStopsWhenItReturnsAndIsNeverCalledAgain) {
    const auto panes = Panes(1, 2);
    std::promise<void> entered, release;
    std::atomic<bool> bEntered = false;
    m_plugin.SetHook([&, gate = release.get_future().share()](const DECODER_CALL& call, uint32_t window) {
        // Only the first InsertBuffer for pane 0 gets past this line. A second would call
        // set_value again, which throws.
        if (call.name != "InsertBuffer" || window != panes[0]->m_lWnd || bEntered.exchange(true)) return 0;
        entered.set_value();
        gate.wait();
        return 0;
    });
    Send(panes, 1, 1);
    entered.get_future().wait();

    // Stop waits for the plug-in to return, so it needs a thread of its own while this one goes on
    // sending.
    auto stopped = std::async(std::launch::async, [&] { return Stop(*panes[0]); });
    Send(panes, 1, 5);
    ExpectWhole(*panes[1], 1, 6);
    EXPECT_NE(stopped.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    release.set_value();
    EXPECT_EQ(stopped.get(), 0u);

    const size_t frames = m_plugin.Frames(panes[0]->m_lWnd);
    Send(panes, 1, 5);
    // Pane 1 reaching 1 + 5 + 5 frames shows that the last five went through, so the unchanged
    // count of pane 0 is not just a matter of being early.
    ExpectWhole(*panes[1], 1, 11);
    EXPECT_EQ(m_plugin.Frames(panes[0]->m_lWnd), frames);
}

}  // namespace
