/*
 * Feeds one cache a run of frames and reads back its size, which shows when it appends, when a key
 * frame starts it afresh and when it empties.
 */
#include "middleware/routing/tv_wall_cache.h"

#include <gtest/gtest.h>

#include "simulator/frames.h"

namespace {

sim::Bytes Frame(size_t size, bool key) {
    return sim::MakeFrame({.key = key}, sim::Bytes(size - sim::FRAME_HEADER_SIZE));
}

TEST(TVWallCache, NeverHoldsAMalformedFrameNorFramesBehindAGap) {
    CTVWallCache cache;
    const auto sizeAfter = [&](const sim::Bytes& frame) {
        cache.CacheTVWallData(frame);
        return cache.GetTVWallCacheData().size();
    };
    EXPECT_EQ(sizeAfter(Frame(1'000'000, true)), 1'000'000u);
    EXPECT_EQ(sizeAfter(sim::Bytes(23, 0xFF)), 1'000'000u);
    EXPECT_EQ(sizeAfter(Frame(50'000, false)), 1'000'000u);
    EXPECT_EQ(sizeAfter(Frame(100, false)), 1'000'000u) << "it would fit, but depends on the one that did not";

    EXPECT_EQ(sizeAfter(Frame(300, true)), 300u);
    EXPECT_EQ(sizeAfter(Frame(100, false)), 400u);
    sim::Bytes cut = Frame(300, true);
    cut.pop_back();
    // One byte short, the key frame is malformed but still ends the run before it, so 400 becomes
    // 0.
    EXPECT_EQ(sizeAfter(cut), 0u);
}

}  // namespace
