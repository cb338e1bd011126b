/*
 * Turns pairs of fields into frames of twice the height. Run keeps a history of four fields, and
 * at the second field of a pair MakeFrame writes the lines of the first one, each followed by a
 * copy of itself. For inner luma lines InterpolateRow then overwrites that copy: DetectMotion
 * updates the still counts and fills the weave marks, which Interpolate reads straight afterwards.
 * The counts persist from pair to pair, while the marks are reused for each row.
 */
#include "plugins/decoders/gorsk/deinterlacer.h"

#include <algorithm>
#include <cstddef>

namespace {

// Indexes the history. When a frame is made, NEWEST and CURRENT are the second and first field of
// this pair, PREVIOUS and OLDEST those of the pair before.
enum AGE { NEWEST, CURRENT, PREVIOUS, OLDEST };

constexpr uint8_t GREY = 128;
constexpr uint8_t STILL_ENOUGH = 3;
/// Detail flickers from field to field without moving, so a busy block may differ more and still count as still.
constexpr int16_t BUSY = 45, THRESHOLD_WHEN_FLAT = 40, THRESHOLD_WHEN_BUSY = 130;
// Slanted reads reach one pixel to either side, so the loop must keep off the row's ends. The
// pixels left out keep the doubled line.
constexpr int MARGIN = 2;

/// Two lines of a field, one above the other.
struct CLines {
    const uint8_t* upper;
    const uint8_t* lower;
};

const uint8_t* Row(const CPicture& picture, int plane, ptrdiff_t y) {
    return picture.view.planes[plane] + y * picture.view.strides[plane];
}

uint8_t Distance(uint8_t a, uint8_t b) {
    return std::max(a, b) - std::min(a, b);
}

uint8_t Average(uint8_t a, uint8_t b) {
    return (a + b + 1) / 2;
}

/// Judges each 2 x 2 block, counts, and marks the pixels that are to be woven.
void DetectMotion(const std::array<CLines, 4> fields, uint8_t* __restrict counts, uint8_t* __restrict weave,
                  int pairs) {
    for (int pair = 0; pair < pairs; ++pair) {
        const int x = 2 * pair;
        int16_t sums[4], activity = 0;
#pragma GCC unroll 4
        for (int age = NEWEST; age <= OLDEST; ++age) {
            const uint8_t *upper = fields[age].upper, *lower = fields[age].lower;
            sums[age] = upper[x] + upper[x + 1] + lower[x] + lower[x + 1];
            activity = std::max<int16_t>(activity, Distance(upper[x], lower[x]) + Distance(upper[x], upper[x + 1]));
        }
        // Compares fields two apart, which are both first or both second fields; neighbours in
        // time hold different lines and would differ even in a still picture.
        const int16_t difference =
            std::max(std::abs(sums[NEWEST] - sums[PREVIOUS]), std::abs(sums[CURRENT] - sums[OLDEST]));
        // A difference of 60 counts as motion at an activity of 20, but as still at 45.
        const uint8_t still = difference < (activity < BUSY ? THRESHOLD_WHEN_FLAT : THRESHOLD_WHEN_BUSY);
        // Motion multiplies the count by 0. A block that stays still stores 1, 2 and 3 without
        // being woven, and is woven from the fourth pair on. The cap below keeps the count at 3,
        // where the equality test goes on matching.
        const uint8_t count = counts[pair] * still;
        weave[x] = weave[x + 1] = count == STILL_ENOUGH;
        counts[pair] = std::min<uint8_t>(count + still, STILL_ENOUGH);
    }
}

void Interpolate(const std::array<CLines, 4> fields, const uint8_t* __restrict weave, uint8_t* __restrict out,
                 int width) {
    const auto [a, b] = fields[CURRENT];
    for (int x = MARGIN; x < width - MARGIN; ++x) {
        uint8_t best = Distance(b[x], a[x]), value = Average(b[x], a[x]);
        for (const int slant : {-1, 1}) {
            const uint8_t distance = Distance(b[x + slant], a[x - slant]),
                          average = Average(b[x + slant], a[x - slant]);
            // A slant must be strictly closer to win, so on a tie the vertical average stays.
            value = distance < best ? average : value;
            best = std::min(best, distance);
        }
        // The two fields on either side of the current one in time supply the line that it lacks.
        const uint8_t woven = Average(fields[NEWEST].upper[x], fields[PREVIOUS].upper[x]);
        out[x] = weave[x] ? woven : value;
    }
}

}  // namespace

std::optional<CPicture> CDeinterlacer::Run(const CPicture& field, bool isSecond) {
    const CYuvView& last = m_fields[NEWEST].view;
    // Must precede the shift, so that fields of another size never stay in the history beside the
    // new one.
    if (field.view.width != last.width || field.view.height != last.height) Reset(field.view.width, field.view.height);
    std::shift_right(m_fields.begin(), m_fields.end(), 1);
    m_fields[NEWEST] = field;
    return isSecond ? std::optional(MakeFrame()) : std::nullopt;
}

void CDeinterlacer::Reset(int width, int lines) {
    const auto greyRow = std::make_shared<std::vector<uint8_t>>(width, GREY);
    // With a stride of 0 every row of every plane is the same grey row, and each of the four
    // pictures shares in keeping it alive.
    m_fields.fill({{width, lines, {greyRow->data(), greyRow->data(), greyRow->data()}, {0, 0, 0}}, greyRow});
    m_stillCounts.assign(width / 2 * lines, 0);
    m_weave.resize(width);
}

CPicture CDeinterlacer::MakeFrame() {
    const CPicture& current = m_fields[CURRENT];
    const int width = current.view.width, lines = current.view.height;
    const bool interpolates = width >= MIN_WIDTH && lines >= MIN_LINES;
    // Luma takes 2 * width * lines bytes and the two chroma planes together half of that. For
    // fields of 704 x 288 this makes 405504 + 202752 = 608256.
    const std::shared_ptr<uint8_t[]> storage(new uint8_t[3 * width * lines]);
    CPicture frame{{width, 2 * lines}, storage};

    uint8_t* out = storage.get();
    for (int plane = 0; plane < 3; ++plane) {
        const int rowSize = plane == 0 ? width : width / 2, rows = plane == 0 ? lines : lines / 2;
        frame.view.planes[plane] = out;
        frame.view.strides[plane] = rowSize;
        for (int y = 0; y < rows; ++y, out += 2 * rowSize) {
            std::copy_n(Row(current, plane, y), rowSize, out);
            std::copy_n(Row(current, plane, y), rowSize, out + rowSize);
            // The last line has none below it to interpolate towards, so it stays doubled, as does
            // the first.
            if (interpolates && plane == 0 && y > 0 && y < rows - 1) InterpolateRow(y, out + rowSize);
        }
    }
    return frame;
}

void CDeinterlacer::InterpolateRow(int line, uint8_t* out) {
    std::array<CLines, 4> lines;
    std::ranges::transform(m_fields, lines.begin(), [&](const CPicture& field) {
        return CLines{Row(field, 0, line), Row(field, 0, line + 1)};
    });
    const int width = m_fields[CURRENT].view.width;
    DetectMotion(lines, &m_stillCounts[line * (width / 2)], m_weave.data(), width / 2);
    Interpolate(lines, m_weave.data(), out, width);
}
