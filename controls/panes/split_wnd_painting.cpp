/*
 * Paints a split window and decides which parts of it need repainting. Setters store state and
 * invalidate a pane, a strip or the whole window; paintEvent then works out from the layout and
 * that state which panes show video. It hands those rectangles to m_windows, paints the frames if
 * anything outside the videos is due, and puts the videos on top. Fonts and scaled backgrounds are
 * cached by size. Blinking runs on a single-shot timer that Blink restarts for as long as an alarm
 * is set.
 */
#include <QPaintEvent>
#include <QPainter>
#include <ranges>

#include "controls/panes/display_text.h"
#include "controls/panes/split_wnd.h"
#include "platform/text/text.h"

using namespace std::chrono;

namespace {

/// Light, because mid strings are black unless the page says otherwise.
constexpr QColor WINDOW_COLOUR(0xC5, 0xCA, 0xD1);
constexpr QColor STRIP_COLOUR(226, 223, 216);
constexpr QColor SELECTED_STRIP_COLOUR(169, 208, 208);
constexpr QColor ALARM_COLOURS[] = {{0xFF, 0, 0}, {0xC0, 0xC0, 0xC0}};

constexpr milliseconds BLINK_INTERVAL{200};

/// The phase of the blinking comes from the clock, so all windows blink in step.
milliseconds BlinkClock() {
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
}

/// The face with this average character width and this height of a line, ascent and descent together: what the
/// sizes of the control's fonts mean, so that a text's proportions are those of its width and height.
QFont Font(const QString& family, int width, int height) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    height = std::max(height, 1);
    font.setPixelSize(height);
    // Scales the size by how far the line missed the height: with 20 wanted and 23 measured, 20 *
    // 20 / 23 gives 17. Rounding can still leave the line too tall, which the loop corrects.
    font.setPixelSize(std::max(1, qRound(height * height / QFontMetricsF(font).height())));
    while (font.pixelSize() > 1 && QFontMetrics(font).height() > height) font.setPixelSize(font.pixelSize() - 1);
    const qreal average = QFontMetricsF(font).averageCharWidth();
    constexpr int MAX_STRETCH = 4000;
    // A percentage of the natural width: 10 wanted with an average of 8 gives 125. It is measured
    // after the size is final, since the average changes with it.
    if (average > 0) font.setStretch(std::clamp(qRound(100 * std::max(width, 1) / average), 1, MAX_STRETCH));
    return font;
}

/// The font grows with the room for each character, in width and twice that in height. Characters are counted as
/// the page's code page counts them, a Chinese one as two, which gives it its room.
QFont MidStringFont(const QString& text, const CRect& pane) {
    const auto characters = static_cast<int>(Utf8ToGbk(text.toStdString()).size());
    // The extra character leaves a margin and keeps an empty text from dividing by zero. Four
    // Chinese characters count as 8, so a pane 400 wide gives 400 / 9 = 44, and a height of 89.
    const int width = pane.Width() / (characters + 1);
    return Font("Arial", width, 2 * width + 1);
}

}  // namespace

void CSplitWnd::paintEvent(QPaintEvent* event) {
    const std::vector<int> shown = Layout().ShownPanes();
    // By pane number; a pane that is not shown or shows no video keeps an empty rectangle, which
    // hides its video when placed.
    std::vector<QRect> videos(m_panes.size());
    for (const int pane : shown) {
        if (ShowsVideo(pane)) videos[pane] = ToQRect(VideoRect(pane));
    }

    std::vector<int> due;
    QRegion rest = event->region();
    // Before any Paint, which draws into the rectangle stored here. Unchanged rectangles cost
    // nothing.
    for (int pane = 0; pane < MaxPanes(); ++pane) m_windows.Place(pane, videos[pane]);
    for (const int pane : shown) {
        // Panes come front to back: a video already covered by earlier ones is skipped, and what
        // is left of the region belongs to the frames.
        if (!rest.intersects(videos[pane])) continue;
        due.push_back(pane);
        rest -= videos[pane];
    }

    QPainter painter(this);
    // Nearly every paint is for new pictures only.
    if (!rest.isEmpty()) {
        painter.fillRect(rect(), WINDOW_COLOUR);
        for (const int pane : shown) {
            if (ShowsVideo(pane)) painter.fillRect(ToQRect(Layout().PaneRect(pane)), Qt::black);
        }
        PaintFrames(painter);
    }
    // Backwards, so that where videos overlap the first shown pane is painted last and stays on
    // top.
    for (const int pane : std::views::reverse(due)) m_windows.Paint(painter, pane);
}

CRect CSplitWnd::AboveStrip(int pane) const {
    CRect rect = Layout().PaneRect(pane);
    rect.bottom -= STRIP_HEIGHT;
    return rect;
}

CRect CSplitWnd::VideoRect(int pane) const {
    return FitVideo(HasStrips() ? AboveStrip(pane) : Layout().PaneRect(pane), m_videoScale);
}

void CSplitWnd::SetVideoScale(EVideoScale scale) {
    if (std::exchange(m_videoScale, scale) != scale) update();
}

void CSplitWnd::SetBackGroundImage(const QImage& image) {
    m_background = image;
    // The cache is keyed by size alone, so it would go on giving out the old picture.
    m_scaledBackgrounds.clear();
    update();
}

void CSplitWnd::ShowBackGroundImg(int pane, bool shown) {
    if (std::exchange(m_panes[pane].bBackground, shown) != shown) UpdatePane(pane);
}

void CSplitWnd::PaintBackground(QPainter& painter, int pane) {
    const QRect target = ToQRect(FitBackground(AboveStrip(pane), m_background.width(), m_background.height()));
    if (target.isEmpty()) return;
    // Panes of equal size share one entry; a null pixmap means that it was only just inserted.
    QPixmap& scaled = m_scaledBackgrounds[{target.width(), target.height()}];
    if (scaled.isNull()) {
        // Scaled to the screen's pixels: at a ratio of 1.5 a 320 x 240 target gets a 480 x 360
        // pixmap, which drawing fits back into the target without loss.
        scaled = QPixmap::fromImage(
            m_background.scaled(target.size() * devicePixelRatio(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.drawPixmap(target, scaled);
}

bool CSplitWnd::SetMidString(int pane, const QString& text) {
    m_panes[pane].midString = DisplayText(text);
    // The whole pane, because the text replaces the video or gives way to it; the next paint
    // places or hides the video accordingly.
    UpdatePane(pane);
    return !text.isEmpty();
}

void CSplitWnd::PaintMidString(QPainter& painter, int pane) const {
    const QString& text = m_panes[pane].midString;
    const CRect rect = Layout().PaneRect(pane);
    if (!ShowsMidString(pane) || rect.IsEmpty()) return;
    painter.setFont(MidStringFont(text, rect));
    painter.setPen(m_panes[pane].midColour);
    painter.drawText(ToQRect(rect), Qt::AlignCenter | Qt::TextSingleLine, text);
}

const CSplitWnd::CStripFont& CSplitWnd::StripFont(int pane) const {
    const int width = StripFontWidth(Layout().PaneRect(pane));
    // References into a std::map survive later insertions, so callers may keep the result.
    const auto [entry, isNew] = m_stripFonts.try_emplace(width);
    if (isNew) {
        const QFont font = Font("Times New Roman", width, 4 * width + 1);
        entry->second = {font, QFontMetrics(font).horizontalAdvance("本地录像回放")};
    }
    return entry->second;
}

int CSplitWnd::FieldWidth(int pane) const {
    return StripFont(pane).fieldWidth;
}

// Only stores the text; the strip must be invalidated separately for it to appear.
void CSplitWnd::SetText(int pane, int field, const QString& text) {
    m_panes[pane].texts[field] = DisplayText(text);
}

void CSplitWnd::PaintStrip(QPainter& painter, int pane) const {
    const CPaneState& state = m_panes[pane];
    const CStripGeometry strip = Strip(pane);
    painter.fillRect(ToQRect(strip.whole), pane == Layout().SelectedPane() ? SELECTED_STRIP_COLOUR : STRIP_COLOUR);
    PaintStripText(painter, pane, strip.fields[0], state.texts[0]);
    PaintStripText(painter, pane, strip.fields[1], state.texts[1]);
    PaintAlarm(painter, pane);
    for (size_t i = 0; i < state.pictures.size(); ++i) {
        if (state.pictures[i]) DrawStripPicture(painter, *state.pictures[i], ToQRect(strip.pictures[i]));
    }
}

void CSplitWnd::PaintStripText(QPainter& painter, int pane, const CRect& field, const QString& text) const {
    if (text.isEmpty() || field.IsEmpty()) return;
    painter.setFont(StripFont(pane).font);
    painter.setPen(Qt::black);
    // A text exactly as wide as the field counts as too wide.
    const bool fits = painter.fontMetrics().horizontalAdvance(text) < field.Width();
    painter.drawText(ToQRect(field),
                     (fits ? Qt::AlignHCenter : WideTextAlignment()) | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void CSplitWnd::Alarm(int index, int value) {
    m_cells[index].bAlarm = value == 1;
    // Only the first call turns blinking on, whatever its value; later calls respect what
    // SetBlinking chose.
    if (!std::exchange(m_bAlarmSeen, true)) m_bBlinking = true;
    // Needed when an alarm is cleared: Blink passes over panes that are no longer alarmed, and the
    // word would stay on the strip.
    UpdateStrip(PaneOfIndex(index));
    Blink();
}

void CSplitWnd::SetBlinking(bool blinking) {
    m_bBlinking = blinking;
    Blink();
}

void CSplitWnd::Blink() {
    for (const int pane : Layout().ShownPanes()) {
        if (IsAlarmed(pane)) UpdateStrip(pane);
    }
    // An alarm out of sight blinks as soon as its pane is shown again.
    if (m_bBlinking && std::ranges::any_of(m_cells, &CCell::bAlarm)) {
        // Waits for the next multiple of the interval: at 1130 ms that is 70 ms away. The wait is
        // 1 to 200 ms, never zero, and aiming at the clock keeps delays from adding up.
        m_blinkTimer.start(BLINK_INTERVAL - BlinkClock() % BLINK_INTERVAL);
    }
}

void CSplitWnd::PaintAlarm(QPainter& painter, int pane) const {
    if (!m_bBlinking || !IsAlarmed(pane)) return;
    const CRect field = Strip(pane).fields[0];
    // A sixth for a word of five letters leaves one letter's room.
    const int width = field.Width() / 6;
    painter.setFont(Font("Times New Roman", width, 2 * width + 1));
    // At 1130 ms, 1130 / 200 = 5 is odd and gives grey; from 1200 ms it is red.
    painter.setPen(ALARM_COLOURS[BlinkClock() / BLINK_INTERVAL % 2]);
    painter.drawText(ToQRect(field), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, "alarm");
}

QRegion CSplitWnd::BorderRegion(const CRect& rect) const {
    return rect.IsEmpty() ? QRegion() : QRegion(ToQRect(rect.Grown(Layout().Gap()))) - ToQRect(rect);
}

void CSplitWnd::PaintBorder(QPainter& painter, const CRect& rect, COLORREF colour) const {
    for (const QRect& side : BorderRegion(rect)) {
        // Red is the lowest byte: 0xEF592E gives red 0x2E, green 0x59 and blue 0xEF.
        painter.fillRect(side, QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF));
    }
}

void CSplitWnd::UpdatePane(int pane) {
    update(ToQRect(Layout().PaneRect(pane)));
}

void CSplitWnd::UpdateStrip(int pane) {
    // A pane without a place in the layout has no strip to repaint.
    if (!Layout().PaneRect(pane).IsEmpty()) update(ToQRect(Strip(pane).whole));
}

void CSplitWnd::UpdateFrame(int pane) {
    if (pane == NO_PANE) return;
    update(BorderRegion(Layout().PaneRect(pane)));
    UpdateStrip(pane);
}
