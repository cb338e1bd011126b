#pragma once

#include <optional>
#include <vector>

#include "platform/surface/picture.h"

/// Builds frames from pairs of fields. An area that has been still for three pairs is woven from the neighbouring
/// fields; a moving one is interpolated along its edges from the first field alone. For one thread.
class CDeinterlacer {
public:
    /// Fields below this size are only line-doubled.
    static constexpr int MIN_WIDTH = 128, MIN_LINES = 4;

    /// Takes the next field, of even width and height, and after the second of a pair answers the frame.
    /// Fields are held, not copied. A change of size starts afresh.
    std::optional<CPicture> Run(const CPicture& field, bool isSecond);

private:
    void Reset(int width, int lines);
    CPicture MakeFrame();
    void InterpolateRow(int line, uint8_t* out);

    /// The last four fields: newest, current, previous, oldest.
    std::array<CPicture, 4> m_fields;
    /// For how many pairs in a row each pixel pair has been still, up to three.
    std::vector<uint8_t> m_stillCounts;
    std::vector<uint8_t> m_weave;  ///< per pixel of the row at hand
};
