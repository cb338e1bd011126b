/*
 * Paints a camera's picture: a street with moving clouds and cars, noise over it, and on top a
 * label and a row of cells that a program can read back. CStreet describes shapes in scene units,
 * and CCanvas maps them through a pose to pixels and writes them as YUV. DrawScene keeps the order
 * street, noise, overlay; the overlay has a canvas with the default pose, so steering does not
 * move it. The random numbers start from fixed seeds, so equal arguments give equal pictures.
 * MarkCells and MarkFromCells define the cells in both directions.
 */
#include "simulator/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace sim {
namespace {

// The scene is laid out for a picture of this size, in a street that repeats sideways.
constexpr double WIDTH = 704;
constexpr double HEIGHT = 576;
// 1408 units. The steps used along the street, 64, 88, 128 and 176, all divide it, so the pattern
// continues evenly from one stretch to the next.
constexpr double STREET_LENGTH = 2 * WIDTH;
constexpr double HORIZON = 380;

using Rgb = uint32_t;

struct Palette {
    // Each is 0xRRGGBB. `far` colours the skyline and is also mixed into nearer things as haze.
    Rgb zenith, horizon, sun, far, wall, window, leaves;
};

constexpr std::array PALETTES = {
    Palette{0x3D8BE0, 0xCDE8FA, 0xFFF3B0, 0x9DBBD6, 0xC9B79C, 0x4C6A88, 0x3F8F4A},  // noon
    Palette{0x46408C, 0xF7A56A, 0xFFD98A, 0x9A6E86, 0x5C4A6B, 0xFFD27A, 0x35553F},  // dusk
    Palette{0x5FB4C9, 0xFBF0CF, 0xFFFFFF, 0xA9CBC4, 0xB8705A, 0xF3EBD8, 0x6AA546},  // morning
    Palette{0x0B1436, 0x34508A, 0xE8ECF5, 0x25365F, 0x1C2440, 0xF5D76E, 0x1C4034},  // night
    Palette{0x7C93B8, 0xF4D3DA, 0xFFF6E0, 0xB7AEC6, 0x7E8FA3, 0xE9F1F7, 0xC9783A},  // autumn
};
constexpr std::array<Rgb, 6> CAR_COLOURS = {0xD9453B, 0xF2B632, 0x2F7FD1, 0xF0F0F0, 0x2FA572, 0x9A5BC7};

Rgb Mix(Rgb from, Rgb to, double share) {
    Rgb mixed = 0;
    for (const int shift : {0, 8, 16}) {
        // Each channel is blended by itself, so none spills into its neighbour, and fractions are
        // dropped: black to white with a share of 0.35 gives 89.25, stored as 89.
        mixed |= static_cast<Rgb>(std::lerp<double, double>(from >> shift & 0xFF, to >> shift & 0xFF, share)) << shift;
    }
    return mixed;
}

/// Fills shapes given in scene units, as seen from a pose.
class CCanvas {
public:
    explicit CCanvas(Picture& picture, const Pose& pose = {}) : m_picture(picture), m_pose(pose) {}

    // Both edges are converted, rather than one edge and a size, so shapes that touch in the scene
    // touch in pixels, without gap or overlap.
    void Rect(double x, double y, double width, double height, Rgb colour) {
        Fill(X(x), Y(y), X(x + width), Y(y + height), colour);
    }

    void Disc(double x, double y, double radius, Rgb colour) {
        // Both sides are equal when the disc lies beside the picture or is too narrow to show, and
        // the rows need not be worked out.
        if (X(x - radius) == X(x + radius)) return;
        const int top = Y(y - radius), bottom = Y(y + radius);
        for (int row = top; row < bottom; ++row) {
            // The middle of the pixel row, taken back to scene units. Rounding can put it just
            // outside the circle, and the maximum below then keeps the root from a negative
            // number.
            const double rise = SceneY(row + 0.5) - y;
            const double half = std::sqrt(std::max(radius * radius - rise * rise, 0.0));
            Fill(X(x - half), row, X(x + half), row + 1, colour);
        }
    }

private:
    // Clamping moves whatever lies outside onto the picture's edge, where it has no size. Fill
    // checks no bounds and relies on this to stay inside the planes.
    static int ToPixel(double share, int size) { return static_cast<int>(std::clamp(share, 0.0, 1.0) * size + 0.5); }
    // Zoom works about the middle of the picture. At zoom 1 and pan 0.25 the scene's middle, x =
    // 352, gets a share of 0.25, so panning right moves the scene left. Tilt has the opposite sign
    // in Y: a positive one moves the scene down.
    int X(double x) const { return ToPixel((x / WIDTH - m_pose.pan - 0.5) * m_pose.zoom + 0.5, m_picture.width); }
    int Y(double y) const { return ToPixel((y / HEIGHT + m_pose.tilt - 0.5) * m_pose.zoom + 0.5, m_picture.height); }
    // The inverse of Y before rounding; the two must be changed together.
    double SceneY(double row) const {
        return ((row / m_picture.height - 0.5) / m_pose.zoom + 0.5 - m_pose.tilt) * HEIGHT;
    }

    void Fill(int left, int top, int right, int bottom, Rgb colour) {
        // A negative width would reach memset as a huge size. Reversed rows need no test, as the
        // loop does not run.
        if (left >= right) return;
        const int r = colour >> 16, g = colour >> 8 & 0xFF, b = colour & 0xFF;
        // Luma runs from 16 for black to 235 for white: 220 * 255 >> 8 is 219, plus 16. AddNoise
        // depends on that upper limit. Greys get 128 in both colour planes.
        const int yuv[] = {16 + ((66 * r + 129 * g + 25 * b) >> 8), 128 + ((-38 * r - 74 * g + 112 * b) >> 8),
                           128 + ((112 * r - 94 * g - 18 * b) >> 8)};
        for (int plane = 0; plane < 3; ++plane) {
            // Colour planes have half the size, and both edges round up, so neighbours still meet
            // there. Of Disc's single rows only the even ones fill a colour row: 4 to 5 becomes 2
            // to 3, but 5 to 6 becomes 3 to 3.
            const auto scaled = [plane](int position) { return plane ? (position + 1) / 2 : position; };
            uint8_t* const start = m_picture.Plane(plane) + scaled(left);
            for (int row = scaled(top); row < scaled(bottom); ++row) {
                std::memset(start + row * m_picture.Stride(plane), yuv[plane], scaled(right) - scaled(left));
            }
        }
    }

    Picture& m_picture;
    // A copy, because DrawScene passes a temporary.
    const Pose m_pose;
};

/// One camera's street at one moment. Whatever moves is back in its place when `phase` reaches 1.
class CStreet {
public:
    // Camera 1 gets the first palette, camera 5 the last, and camera 6 begins again.
    CStreet(CCanvas& canvas, int camera, double phase)
        : m_canvas(canvas), m_camera(camera), m_phase(phase), m_palette(PALETTES[(camera + 4) % PALETTES.size()]) {}

    void Draw() {
        SkyAndGround();
        // Layer by layer, so that nothing of one stretch is painted over the nearer things of the next.
        for (const auto layer :
             {&CStreet::SunAndClouds, &CStreet::Skyline, &CStreet::Houses, &CStreet::Roadside, &CStreet::Traffic}) {
            // The view starts between 0 and 1408, so it can run into the next stretch. The one
            // before supplies whatever reaches across the seam at 0.
            for (const double start : {-STREET_LENGTH, 0.0, STREET_LENGTH}) {
                // Seeding anew makes the three copies of a layer alike. It also keeps the layers
                // independent: a further random number in one does not shift things in another.
                m_random.seed(m_camera * 7919 + 1);
                (this->*layer)(start);
            }
        }
    }

private:
    // `high` is left out: Between(3, 6) gives 3, 4 or 5. A layer must make the same calls whatever
    // the phase, or its things would jump from picture to picture.
    double Between(int low, int high) { return low + static_cast<int>(m_random() / 16 % (high - low)); }
    Rgb Lit(Rgb colour) const { return Mix(colour, m_palette.far, 0.25); }
    void Band(double y, double height, Rgb colour) { m_canvas.Rect(-WIDTH, y, 5 * WIDTH, height, colour); }

    void SkyAndGround() {
        // Covers what a tilt brings into view above the scene.
        Band(-HEIGHT, HEIGHT, m_palette.zenith);
        for (double y = 0; y < HORIZON; y += 4) Band(y, 4, Mix(m_palette.zenith, m_palette.horizon, y / HORIZON));
        Band(HORIZON, HEIGHT, m_palette.leaves);
        Band(HORIZON, 150, Lit(0xA8A49C));
        Band(HORIZON + 26, 112, Lit(0x30333A));
    }

    void SunAndClouds(double start) {
        const double x = start + Between(380, 640);
        m_canvas.Disc(x, 90, 34, m_palette.sun);
        // One full wave per round, so the sway is 0 at both ends and the clouds do not jump when
        // the phase starts again.
        const double sway = 10 * std::sin(2 * std::numbers::pi * m_phase);
        const Rgb colour = Mix(m_palette.horizon, 0xFFFFFF, 0.35);
        for (int cloud = 0; cloud < 5; ++cloud) {
            const double left = start + cloud * 280 + Between(0, 120) + sway, y = Between(110, 190);
            for (const int puff : {0, 1, 2, 3}) m_canvas.Disc(left + 22 * puff, y, puff % 3 ? 24 : 15, colour);
        }
    }

    void Skyline(double start) {
        for (double x = 0; x < STREET_LENGTH; x += 64) {
            const double height = Between(110, 230);
            m_canvas.Rect(start + x, HORIZON - height, 64, height, m_palette.far);
        }
    }

    void Houses(double start) {
        for (double x = 0; x < STREET_LENGTH; x += 128) {
            const int columns = static_cast<int>(Between(3, 6)), floors = static_cast<int>(Between(3, 8));
            const double left = start + x + Between(0, 14), top = HORIZON - floors * 26 - 14;
            const Rgb wall = Mix(m_palette.wall, m_palette.far, Between(0, 40) / 100);
            m_canvas.Rect(left, top, columns * 22 + 10, HORIZON - top, wall);
            m_canvas.Rect(left - 3, top - 5, columns * 22 + 16, 6, Mix(wall, 0, 0.3));
            for (int window = 0; window < columns * floors; ++window) {
                // About one window in four is dark. The choice comes from the seeded numbers, so
                // it stays the same in all pictures of a camera.
                const Rgb glass = Between(0, 4) > 0 ? m_palette.window : Mix(wall, 0, 0.25);
                // Windows count along each floor from the top: with four columns, window 7 is in
                // column 3 of floor 1.
                m_canvas.Rect(left + 10 + window % columns * 22, top + 12 + window / columns * 26, 12, 15, glass);
            }
        }
    }

    void Roadside(double start) {
        for (double x = 0; x < STREET_LENGTH; x += 176) {
            const double trunk = start + x + Between(20, 120);
            m_canvas.Rect(trunk - 3, HORIZON - 20, 6, 36, Lit(0x5B4030));
            m_canvas.Disc(trunk, HORIZON - 38, 27, m_palette.leaves);
            m_canvas.Disc(trunk + 9, HORIZON - 46, 15, Mix(m_palette.leaves, m_palette.sun, 0.18));
        }
        for (double x = 0; x < STREET_LENGTH; x += 88) m_canvas.Rect(start + x, HORIZON + 80, 44, 4, Lit(0xEEEEDD));
    }

    void Traffic(double start) {
        // The cars repeat every picture width and move exactly one width per round, so at the end
        // each stands where its neighbour began. The farther lane is drawn first, and the nearer
        // one covers it.
        for (const double x : {start, start + WIDTH}) {
            Car(x + (1 - m_phase) * WIDTH + 200, HORIZON + 64, CAR_COLOURS[m_camera % CAR_COLOURS.size()]);
            Car(x + (1 - m_phase) * WIDTH - 120, HORIZON + 64, CAR_COLOURS[(m_camera + 4) % CAR_COLOURS.size()]);
            Car(x + m_phase * WIDTH + 120, HORIZON + 120, CAR_COLOURS[(m_camera + 5) % CAR_COLOURS.size()]);
        }
    }

    void Car(double x, double y, Rgb colour) {
        m_canvas.Rect(x - 28, y - 44, 58, 20, colour);
        m_canvas.Rect(x - 52, y - 26, 104, 22, colour);
        for (const double side : {-1, 1}) {
            m_canvas.Rect(x + 13 * side - 10, y - 40, 22, 14, 0xBFDCEF);
            m_canvas.Disc(x + 31 * side, y - 3, 11, 0x151515);
            m_canvas.Disc(x + 31 * side, y - 3, 5, 0xB0B0B0);
        }
    }

    CCanvas& m_canvas;
    const int m_camera;
    const double m_phase;
    const Palette& m_palette;
    std::minstd_rand m_random;
};

/// Sensor noise. Without it the flat shapes would cost an encoder and a decoder far less than real video does.
void AddNoise(Picture& picture, int moment) {
    constexpr size_t WORDS = 8191;
    static const auto noise = [] {
        std::vector<uint64_t> words(WORDS);
        // The mask leaves each byte a value from 0 to 7.
        std::ranges::generate(words, [random = std::mt19937_64()]() mutable { return random() & 0x0707070707070707; });
        return words;
    }();
    // Eight pixels at a time: the brightest pixel leaves room for the noise, so nothing carries over.
    uint8_t* luma = picture.Plane(0);
    // The table stays the same, but each moment starts 977 words further on, so the noise changes
    // between pictures. As 8191 is prime, moments below it all start at different places.
    size_t at = moment * 977 % WORDS;
    for (int left = picture.width * picture.height / 8; left > 0; --left, luma += 8) {
        uint64_t pixels;
        std::memcpy(&pixels, luma, 8);
        // The largest sum in a byte is 235 + 7 = 242. A brighter white in Fill or a wider noise
        // mask must keep this below 256.
        pixels += noise[at = at + 1 < WORDS ? at + 1 : 0];
        std::memcpy(luma, &pixels, 8);
    }
}

/// Five columns of seven dots, the lowest bit on top.
std::array<uint8_t, 5> Glyph(char character) {
    static constexpr std::array<uint8_t, 5> DIGITS[] = {{0x3E, 0x41, 0x41, 0x41, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
                                                        {0x42, 0x61, 0x51, 0x49, 0x46}, {0x22, 0x41, 0x49, 0x49, 0x36},
                                                        {0x18, 0x14, 0x12, 0x7F, 0x10}, {0x27, 0x45, 0x45, 0x45, 0x39},
                                                        {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
                                                        {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}};
    switch (character) {
    case 'C': return {0x3E, 0x41, 0x41, 0x41, 0x22};
    case 'A': return {0x7E, 0x09, 0x09, 0x09, 0x7E};
    case 'M': return {0x7F, 0x02, 0x0C, 0x02, 0x7F};
    case ' ': return {};
    // Only digits may arrive here; any other character would index outside the table.
    default: return DIGITS[character - '0'];
    }
}

void DrawLabel(CCanvas& canvas, int camera) {
    constexpr double DOT = 6, LEFT = 36, TOP = 48;
    const std::string text = (camera < 10 ? "CAM 0" : "CAM ") + std::to_string(camera);
    // A character takes five dots and a gap. Two dots of margin on each side, less the last gap,
    // give the 3: "CAM 07" needs 39 dots, or 234 units.
    canvas.Rect(LEFT - 2 * DOT, TOP - 2 * DOT, (text.size() * 6 + 3) * DOT, 11 * DOT, 0x14181F);
    double x = LEFT;
    for (const char character : text) {
        for (const uint8_t column : Glyph(character)) {
            for (int row = 0; row < 7; ++row) {
                if (column >> row & 1) canvas.Rect(x, TOP + row * DOT, DOT, DOT, 0xFFFFFF);
            }
            x += DOT;
        }
        x += DOT;
    }
}

void DrawMark(CCanvas& canvas, const Mark& mark) {
    constexpr double CELL_WIDTH = WIDTH / MARK_CELLS, CELL_HEIGHT = HEIGHT / MARK_HEIGHT_DIVISOR;
    const uint32_t cells = MarkCells(mark);
    for (int cell = 0; cell < MARK_CELLS; ++cell) {
        const Rgb colour = cells >> cell & 1 ? 0xB4B4B4 : 0x101010;
        // The extra unit of width is painted over by the next cell, and at the right edge it is
        // clamped away.
        canvas.Rect(cell * CELL_WIDTH, HEIGHT - CELL_HEIGHT, CELL_WIDTH + 1, CELL_HEIGHT, colour);
    }
}

}  // namespace

void DrawScene(Picture& picture, int camera, int moment, const Pose& pose) {
    constexpr double TURN = STREET_LENGTH / WIDTH;
    // Brings the pan into the range from 0 up to, but not including, 2, as the street repeats
    // after two widths: -0.5 becomes 1.5, and 5.25 becomes 1.25.
    CCanvas view(picture, {pose.pan - TURN * std::floor(pose.pan / TURN), pose.tilt, pose.zoom});
    CStreet(view, camera, static_cast<double>(moment) / SCENE_PICTURES).Draw();
    // Must come before the overlay, so that label and cells stay free of noise.
    AddNoise(picture, moment);

    CCanvas overlay(picture);
    DrawLabel(overlay, camera);
    // Compares the pose as given, so a pan of 2 counts as steered although it shows the same view
    // as 0.
    DrawMark(overlay, {camera, moment, pose != Pose()});
}

uint32_t MarkCells(const Mark& mark) {
    // Twelve bits of camera, seven of picture, one for steered. Larger numbers would run into the
    // next field. Camera 5 with picture 3 gives 5 + 3 * 4096 = 12293, whose check is 12293 % 13 =
    // 8; a remainder of at most 12 fits the last four cells.
    const uint32_t bits = mark.camera | mark.picture << 12 | mark.steered << 19;
    return 0b01 | bits << 2 | bits % 13 << 22;
}

std::optional<Mark> MarkFromCells(uint32_t cells) {
    const int bits = static_cast<int>(cells >> 2);
    const Mark mark{bits & 0xFFF, bits >> 12 & 0x7F, (bits >> 19 & 1) != 0};
    // Building the cells again and comparing them tests guards, check and stray high bits at once.
    // Camera 0 needs its own test: a lone white first cell would otherwise pass as a correct mark.
    return mark.camera > 0 && MarkCells(mark) == cells ? std::optional(mark) : std::nullopt;
}

}  // namespace sim
