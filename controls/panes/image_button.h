#pragma once

#include <QAbstractButton>
#include <QImage>
#include <array>

/// A push button made of four pictures, and as large as they are.
class CImageButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    /// `strip` holds the normal, focused, pressed and disabled picture side by side. Our own picture serves for all
    /// four if it is null or narrower than that.
    void SetPictures(const QImage& strip);

private:
    enum EState { NORMAL, FOCUSED, PRESSED, DISABLED, STATES };

    void paintEvent(QPaintEvent* event) override;

    std::array<QPixmap, STATES> m_pictures;
};
