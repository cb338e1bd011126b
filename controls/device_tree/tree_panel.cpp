/*
 * Draws the tab strip and keeps it and the stack of pages in step with the tab model. A click on a
 * tab calls SelectTab on the model; changes of the model come back through Update, which adds
 * missing tabs and pages and shows the current one. Strip and stack share positions, so an index
 * means the same tab in both. Painting asks the model, not the strip, which tab is selected.
 */
#include "controls/device_tree/tree_panel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/device_tree/tree_view.h"

namespace {

constexpr int STRIP_HEIGHT = 24;
constexpr int MIN_TAB_WIDTH = 65;
constexpr int TEXT_MARGIN = 3;
constexpr int BAND_HEIGHT = 2;
constexpr QColor GRADIENT_START(116, 179, 230);

QColor Blend(QColor start, QColor end, int step, int steps) {
    // Integer interpolation: 116 to 240 at step 22 of 23 gives 116 + 124 * 22 / 23 = 234, just
    // short of the end. `steps` must not be zero; DrawTab calls this only while y is below the
    // height.
    const auto channel = [&](int from, int to) { return from + (to - from) * step / steps; };
    return {channel(start.red(), end.red()), channel(start.green(), end.green()), channel(start.blue(), end.blue())};
}

QColor Darkened(QColor colour) {
    return {colour.red() * 7 / 10, colour.green() * 7 / 10, colour.blue() * 7 / 10};
}

}  // namespace

CSkinTabCtrl::CSkinTabCtrl(CTreeTabs& tabs) : m_tabs(tabs) {
    setShape(RoundedSouth);
    setExpanding(false);
    // Without tracking, moves would arrive only while a button is held, and a hovering pointer
    // would not count as activity.
    setMouseTracking(true);
    setFixedHeight(STRIP_HEIGHT);
    setFont(QFont("Arial", 9));
    connect(this, &QTabBar::currentChanged, [this](int position) { m_tabs.SelectTab(position); });
    // After a search without a tab of its own no tab is current, though the strip still has one selected.
    connect(this, &QTabBar::tabBarClicked, [this](int position) {
        if (position >= 0) m_tabs.SelectTab(position);
    });
}

bool CSkinTabCtrl::event(QEvent* event) {
    // A left click is activity twice, as it presses and as it clicks; a right click once, as it clicks.
    const auto button = [&] { return static_cast<QMouseEvent*>(event)->button(); };
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel: m_tabs.OnActivity(); break;
    case QEvent::MouseButtonPress:
        if (button() == Qt::LeftButton) m_tabs.OnActivity();
        break;
    case QEvent::MouseButtonRelease:
        if (button() == Qt::LeftButton || button() == Qt::RightButton) m_tabs.OnActivity();
        break;
    default: break;
    }
    return event->type() == QEvent::Wheel || QTabBar::event(event);  // the wheel does not change tabs
}

QSize CSkinTabCtrl::tabSizeHint(int index) const {
    return {std::max(MIN_TAB_WIDTH, fontMetrics().horizontalAdvance(tabText(index)) + 4 * TEXT_MARGIN), STRIP_HEIGHT};
}

QSize CSkinTabCtrl::minimumTabSizeHint(int) const {
    return {MIN_TAB_WIDTH, STRIP_HEIGHT};
}

void CSkinTabCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int index = 0; index < count(); ++index) DrawTab(painter, index);
}

void CSkinTabCtrl::DrawTab(QPainter& painter, int index) const {
    // With NO_TAB no index matches, so no tab is drawn as selected, whatever the strip itself
    // holds.
    const bool selected = static_cast<size_t>(index) == m_tabs.CurrentTab();
    const QRect tab = tabRect(index).adjusted(0, 0, -1, selected ? -1 : 2);
    const QColor face = palette().color(QPalette::Button);
    for (int y = 0; y < tab.height(); y += BAND_HEIGHT) {
        painter.fillRect(tab.left(), tab.top() + y, tab.width(), BAND_HEIGHT,
                         Blend(GRADIENT_START, selected ? face : Darkened(face), y, tab.height()));
    }
    const QRect text = tab.adjusted(TEXT_MARGIN, TEXT_MARGIN + selected, -TEXT_MARGIN, 0);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignHCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(tabText(index), Qt::ElideRight, text.width()));
}

CTreePanel::CTreePanel(CTreeTabs& tabs) : m_tabs(tabs), m_strip(tabs) {
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetNoConstraint);  // the page decides the size, however small
    column->setContentsMargins({});
    column->setSpacing(0);
    column->addWidget(&m_pages);
    column->addWidget(&m_strip);
}

void CTreePanel::Update(QWidget* hostWindow) {
    // Adding the first tab or setting the index would emit currentChanged and so call SelectTab
    // from inside the update.
    const QSignalBlocker notByTheOperator(m_strip);
    for (int position = 0; const CTreeTabs::Tab& tab : m_tabs.Tabs()) {
        if (position == m_strip.count()) {
            m_strip.addTab({});
            // A tab without a page still gets an empty widget, or later positions in the stack
            // would no longer match the strip.
            m_pages.addWidget(tab.page ? new CDeviceTreeCtrl(*tab.page, hostWindow) : new QWidget);
        }
        m_strip.setTabText(position++, QString::fromStdString(tab.label));
    }
    const bool shown = m_tabs.CurrentTab() != CTreeTabs::NO_TAB;
    if (shown) m_strip.setCurrentIndex(static_cast<int>(m_tabs.CurrentTab()));
    m_pages.setCurrentIndex(m_strip.currentIndex());
    // The stack keeps a current page even when the model has no current tab, so that page is
    // hidden instead.
    if (QWidget* page = m_pages.currentWidget()) page->setVisible(shown);
    // The model's current tab may have changed while the strip's index did not, which by itself
    // would cause no repaint.
    m_strip.update();
}
