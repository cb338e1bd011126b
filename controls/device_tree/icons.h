#pragma once

// The tree's pictures. They are drawn, not stored, so that they are sharp at any scale.

#include <QColor>
#include <QPoint>

#include "controls/device_tree/model/item_tree.h"

class QPainter;

inline constexpr int ICON_SIZE = 16;
inline constexpr QColor TREE_BACKGROUND(230, 238, 249);

/// `image` is a NodeImageIndex, or the form that follows it.
void PaintNodeImage(QPainter& painter, QPoint topLeft, int image);
void PaintCheckBox(QPainter& painter, QPoint topLeft, CheckState state);

/// The plus or minus before a row that can be expanded.
void PaintExpander(QPainter& painter, QPoint centre, bool expanded);
