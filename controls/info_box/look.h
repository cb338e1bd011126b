#pragma once

// What the boxes have in common: colours, font, icons and the push button.

#include <QColor>
#include <QDialog>
#include <QPushButton>

/// The boxes' colours: their background, and the blue of the loading text and the information sign.
inline constexpr QColor BOX_BACKGROUND(230, 238, 249);
inline constexpr QColor BOX_BLUE(45, 132, 223);

/// A text as a box shows it: cut to 256 characters, more than any screen holds in one line.
QString Shown(const QString& text);

enum BoxType : int16_t { BOX_ERROR = 201, BOX_QUESTION = 202, BOX_WARNING = 203, BOX_INFORMATION = 204 };

/// With its top left corner at `corner`; any other type has no icon.
void DrawBoxIcon(QPainter& painter, QPoint corner, int16_t type);

/// A pale blue window of fixed size in the middle of the screen. It stays above `owner` (which may be null) but is
/// not its child, so that it still takes input while the owner is disabled.
class CBox : public QDialog {
protected:
    CBox(QWidget* owner, const QString& caption, Qt::WindowFlags flags = {});
    void Centre(QSize size);
    static QSize ScreenSize();
};

/// A push button with a gradient face.
class CXPButton : public QPushButton {
public:
    CXPButton(const QString& caption, QWidget* parent);

private:
    void paintEvent(QPaintEvent*) override;
};
