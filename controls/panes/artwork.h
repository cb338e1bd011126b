#pragma once

// The control's pictures, drawn as vectors so that they stay sharp at any scale.

#include <QCursor>
#include <QPixmap>

class QPainter;

enum class EStripPicture { GREEN_LAMP, RED_LAMP, AMBER_LAMP, GREY_SCREEN, BLUE_SCREEN, RED_SCREEN, INFORMATION };

void DrawStripPicture(QPainter& painter, EStripPicture picture, const QRect& square);

/// A pane being dragged; the same where dropping it stops its video.
QCursor DragCursor();
QCursor DropOutCursor();

/// An arrow for a PTZ direction, 1 to 8.
QCursor DirectionCursor(int direction);

QPixmap CloseButtonPicture();
