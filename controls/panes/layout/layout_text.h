#pragma once

// The grid's layout text: for each cell, row by row, the number of the pane that it shows, followed by '|'.
// "1|1|3|1|1|6|7|8|9|" merges the top left 2 x 2 cells of a 3 x 3 grid.

#include <array>
#include <optional>
#include <string>
#include <string_view>

constexpr int MAX_GRID_SIDE = 6;
constexpr int GRID_CELLS = MAX_GRID_SIDE * MAX_GRID_SIDE;

/// The pane index of each cell. A cell that shows its own pane is an owner; every cell names an owner.
using CCellMap = std::array<int, GRID_CELLS>;

/// No cell is merged.
CCellMap PlainCellMap();

/// Cells without an entry keep their own pane; entries beyond the grid and text after the last '|' are ignored.
/// Nothing unless `side` is 1 to 6 and every entry names an owner cell of the grid.
std::optional<CCellMap> ParseLayoutText(int side, std::string_view text);

/// The side, '+', and the entries of all 36 cells.
std::string FormatLayoutText(int side, const CCellMap& map);
