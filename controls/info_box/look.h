#pragma once

// What the boxes have in common: colours, font, icons and the push button.

#include <QDialog>
#include <QPushButton>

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
