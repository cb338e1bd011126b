#include "controls/panes/image_button.h"

#include <QPainter>

#include "controls/panes/artwork.h"

void CImageButton::SetPictures(const QImage& strip) {
    const int width = strip.width() / STATES;
    for (int state = 0; state < STATES; ++state) {
        m_pictures[state] =
            width == 0 ? CloseButtonPicture() : QPixmap::fromImage(strip.copy(state * width, 0, width, strip.height()));
    }
    setFixedSize(m_pictures[NORMAL].size());
    update();
}

void CImageButton::paintEvent(QPaintEvent*) {
    const EState state = !isEnabled() ? DISABLED : isDown() ? PRESSED : hasFocus() ? FOCUSED : NORMAL;
    QPainter(this).drawPixmap(0, 0, m_pictures[state]);
}
