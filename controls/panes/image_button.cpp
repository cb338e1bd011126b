#include "controls/panes/image_button.h"

#include <QPainter>

#include "controls/panes/artwork.h"

void CImageButton::SetPictures(const QImage& strip) {
    const int width = strip.width() / kStates;
    for (int state = 0; state < kStates; ++state) {
        m_pictures[state] =
            width == 0 ? CloseButtonPicture() : QPixmap::fromImage(strip.copy(state * width, 0, width, strip.height()));
    }
    setFixedSize(m_pictures[kNormal].size());
    update();
}

void CImageButton::paintEvent(QPaintEvent*) {
    const EState state = !isEnabled() ? kDisabled : isDown() ? kPressed : hasFocus() ? kFocused : kNormal;
    QPainter(this).drawPixmap(0, 0, m_pictures[state]);
}
