/*
 * Pictures go in through a CSurface, as a decoder would publish them, and the CSurfaceWindow
 * behind the pane gives them back as converted 32-bit pixels. The surface is found by the window's
 * handle, and a change callback tells when there is something new to paint. Both ends run on one
 * thread except in the last test, which publishes from a second. Until the first Resize nothing is
 * converted.
 */
#include "platform/surface/surface.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "tests/support/wait.h"

namespace {

using testing::Each;

constexpr uint32_t BLACK = 0xFF000000;
constexpr uint32_t WHITE = 0xFFFFFFFF;
// Only the addresses are used, as the identity of a publisher; the values are equal, so they could
// not tell the two apart.
const int DECODER = 0;
const int OTHER_DECODER = 0;

/// A grey picture in planes of exactly its size, with the luma that `luma(x, y)` gives.
template <class Luma>
CPicture Picture(int width, int height, Luma luma) {
    const int chromaWidth = (width + 1) / 2;
    // The view holds bare pointers into these vectors, so the picture carries their owner along,
    // and neither vector may be resized once data() is taken.
    auto planes = std::make_shared<std::array<std::vector<uint8_t>, 2>>();
    auto& [y, chroma] = *planes;
    y.resize(width * height);
    for (int i = 0; i < width * height; ++i) y[i] = luma(i % width, i / width);
    chroma.assign(chromaWidth * ((height + 1) / 2), 128);
    return {{width, height, {y.data(), chroma.data(), chroma.data()}, {width, chromaWidth, chromaWidth}}, planes};
}

/// What a pane of `pane` shows of the frame, as its painter would.
std::vector<uint32_t> Shown(const CScreenPicture& frame, CPixelSize pane) {
    if (frame.size == pane) return frame.pixels;
    EXPECT_TRUE(frame.size.width <= pane.width && frame.size.height <= pane.height);
    std::vector<uint32_t> pixels(pane.width * pane.height);
    frame.Stretch(pixels.data(), pane.width, pane);
    return pixels;
}

CPicture Flat(uint8_t luma) {
    return Picture(64, 48, [=](int, int) { return luma; });
}

struct SurfaceTest : testing::Test {
    // Declared before the window, whose callback uses it until the window is gone; atomic because
    // in the last test Publish runs on another thread.
    std::atomic<int> changes = 0;
    std::unique_ptr<CSurfaceWindow> window = std::make_unique<CSurfaceWindow>([this] { ++changes; });
    std::shared_ptr<CSurface> surface = CSurface::Find(window->Handle());
};

TEST_F(SurfaceTest, ShowsOnlyTheNewestPictureAndReportsOnceUntilPainted) {
    window->Resize({32, 24});
    EXPECT_EQ(window->Picture(), nullptr);
    surface->Publish(Flat(16), &DECODER);
    surface->Publish(Flat(255), &DECODER);
    EXPECT_EQ(changes, 1);
    EXPECT_THAT(window->Picture()->pixels, Each(WHITE));

    // Reading the picture ended the first report, so a repaint reports again, yet the picture is
    // the same and the shown count stays at 1.
    surface->Repaint();
    EXPECT_EQ(changes, 2);
    EXPECT_THAT(window->Picture()->pixels, Each(WHITE));
    EXPECT_EQ(surface->Counts().published, 2u);
    EXPECT_EQ(surface->Counts().shown, 1u);
}

TEST_F(SurfaceTest, RepaintsTheLastPictureAtAnySize) {
    for (const CPixelSize source : {CPixelSize{704, 576}, {351, 287}, {2, 2}}) {
        window->Resize({100, 100});
        surface->Publish(
            Picture(source.width, source.height, [&](int x, int) { return x < source.width / 2 ? 0 : 255; }), &DECODER);
        // One publish serves all these panes, so each Resize must find the picture still kept. The
        // first pixel lies in the dark left half and the last in the bright right half.
        for (const CPixelSize size : {CPixelSize{1921, 1081}, {704, 576}, {201, 151}, {9, 700}, {700, 3}}) {
            window->Resize(size);
            const std::vector<uint32_t> pixels = Shown(*window->Picture(), size);
            ASSERT_EQ(pixels.size(), static_cast<size_t>(size.width * size.height));
            EXPECT_EQ(pixels.front(), BLACK);
            EXPECT_EQ(pixels.back(), WHITE);
        }
    }
}

TEST_F(SurfaceTest, FineDetailIsAveragedInASmallPane) {
    window->Resize({150, 113});
    surface->Publish(Picture(704, 576, [](int x, int y) { return (x + y) % 2 ? 16 : 235; }), &DECODER);
    // Levels 16 and 235 average 125.5, which converts to (125.5 - 16) * 255 / 219 = 127.5; picking
    // single pixels would give 0 or 255.
    for (const uint32_t pixel : window->Picture()->pixels) ASSERT_NEAR(pixel & 0xFF, 128, 4);
}

TEST_F(SurfaceTest, ARampStaysARampInPanesLargerAndSmallerThanItsPicture) {
    constexpr CPixelSize SOURCE{64, 48};
    // Stretched, shrunk by less than half, and averaged down by half first.
    for (const CPixelSize pane : {CPixelSize{150, 113}, {40, 30}, {20, 15}}) {
        for (const bool isAcross : {true, false}) {
            const auto along = [&](CPixelSize size) { return isAcross ? size.width : size.height; };
            // The luma ends at 16 + 3 * 63 = 205, within the range of 16 to 235, so no clamping
            // bends the ramp.
            const auto ramp = [&](int x, int y) { return 16 + 3 * (isAcross ? x : y); };
            surface->Publish(Picture(SOURCE.width, SOURCE.height, ramp), &DECODER);
            window->Resize(SOURCE);
            const std::vector<uint32_t> original = window->Picture()->pixels;
            const auto blue = [&](int i) { return original[isAcross ? i : i * SOURCE.width] & 0xFF; };

            window->Resize(pane);
            const std::vector<uint32_t> pixels = Shown(*window->Picture(), pane);
            for (int y = 0; y < pane.height; ++y) {
                for (int x = 0; x < pane.width; ++x) {
                    // Centre on centre, clamped at the edges.
                    const double at = std::max(0.0, ((isAcross ? x : y) + 0.5) * along(SOURCE) / along(pane) - 0.5);
                    // In a pane 20 wide, x = 0 falls at 0.5 * 64 / 20 - 0.5 = 1.1, a tenth of the
                    // way from pixel 1 to pixel 2. The levels are unsigned, so their difference
                    // needs a ramp that rises.
                    const int below = static_cast<int>(at), above = std::min(below + 1, along(SOURCE) - 1);
                    const double expected = blue(below) + (blue(above) - blue(below)) * (at - below);
                    // Each filtering step rounds by up to half a level, and converting widens levels by a sixth.
                    ASSERT_NEAR(pixels[y * pane.width + x] & 0xFF, expected, 2)
                        << pane.width << "x" << pane.height << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(SurfaceTest, AHiddenPaneConvertsNothingUntilItIsShown) {
    static int conversions;
    conversions = 0;
    CPicture picture = Flat(255);
    picture.convert = [](const CYuvView& view, uint8_t* pixels, int stride) {
        ++conversions;
        ConvertBt601(view, pixels, stride);
    };
    surface->Publish(picture, &DECODER);
    EXPECT_EQ(conversions, 0);
    EXPECT_EQ(changes, 0);

    window->Resize({8, 8});
    EXPECT_THAT(window->Picture()->pixels, Each(WHITE));
    window->Picture();
    EXPECT_EQ(conversions, 1);
}

TEST_F(SurfaceTest, AStoppedDecoderClearsOnlyItsOwnPicture) {
    window->Resize({8, 8});
    const CPicture picture = Flat(255);
    surface->Publish(picture, &DECODER);
    surface->Clear(&OTHER_DECODER);
    EXPECT_NE(window->Picture(), nullptr);

    surface->Clear(&DECODER);
    EXPECT_EQ(window->Picture(), nullptr);
    EXPECT_EQ(picture.owner.use_count(), 1);
}

TEST_F(SurfaceTest, ThePaneMayResizeAndVanishUnderARunningDecoder) {
    const int32_t handle = window->Handle();
    const CPicture picture = Flat(255);
    std::jthread decoder([&](const std::stop_token& stop) {
        for (int i = 0; !stop.stop_requested(); ++i) {
            surface->Publish(picture, &DECODER);
            if (i % 7 == 0) surface->Clear(&DECODER);
        }
    });
    int side = 0;
    EXPECT_TRUE(Eventually([&] {
        // Sides run from 0 to 39, below the picture's 48 lines, so an empty pane is met too and a
        // frame is expected at exactly the pane's size.
        side = (side + 1) % 40;
        window->Resize({side, side});
        if (const CScreenPicture* frame = window->Picture()) {
            EXPECT_EQ(frame->size, (CPixelSize{side, side}));
            EXPECT_THAT(frame->pixels, Each(WHITE));
        }
        return surface->Counts().shown > 50;
    }));
    // The window goes while the decoder may still publish; the shared surface outlives it.
    // Assigning an empty jthread then requests a stop and joins, without which the use count could
    // still change.
    window.reset();
    decoder = {};

    EXPECT_EQ(picture.owner.use_count(), 1);
    EXPECT_EQ(CSurface::Find(handle), nullptr);
    // Handles are not reused: a later window gets a greater one.
    EXPECT_GT(CSurfaceWindow([] {}).Handle(), handle);
}

}  // namespace
