#include "platform/codecs/frame_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/wait.h"

namespace {

const auto NEVER = std::chrono::steady_clock::now() + std::chrono::hours(1);

}  // namespace

TEST(FrameQueue, CloseEndsTheWaitForAPicturesTurn) {
    // At one frame a second a picture waits 1.5 s for its turn; 36 panes would hold up the page for a minute.
    CFrameQueue<int> queue;
    queue.Open();
    std::atomic<bool> isWaiting = false;
    std::jthread pacing([&] {
        isWaiting = true;
        EXPECT_FALSE(queue.Pause(NEVER, CFrameQueue<int>::CAPACITY));
    });
    ASSERT_TRUE(Eventually([&] { return isWaiting.load(); }));
    queue.Close();
}

TEST(FrameQueue, AQueueThatFillsUpEndsTheWaitForAPicturesTurn) {
    // A paced decoder never makes the middleware wait for room.
    CFrameQueue<int> queue;
    queue.Open();
    std::atomic<bool> isWaiting = false, isDone = false;
    std::jthread pacing([&] {
        isWaiting = true;
        EXPECT_TRUE(queue.Pause(NEVER, 3));
        isDone = true;
    });
    ASSERT_TRUE(Eventually([&] { return isWaiting.load(); }));
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(queue.Push(frame));
    EXPECT_TRUE(Eventually([&] { return isDone.load(); }));
    queue.Close();
}
