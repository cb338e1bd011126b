/*
 * Implements the three dialogs on top of CBox: the message box, the floating loading text and the
 * about box. The message box takes its geometry from LayOutBox once, when constructed, and sends
 * buttons, keys and the close request through accept() or reject() to Answer, which tells the page
 * before it ends the dialog. The loading text is a coloured window masked to the shape of its
 * letters.
 */
#include "controls/info_box/boxes.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QPainter>

#include "platform/scripting/control.h"

namespace {

constexpr QPoint ICON_CORNER(5, 10);
constexpr Qt::WindowFlags NO_CLOSE_BUTTON = Qt::CustomizeWindowHint | Qt::WindowTitleHint;

}  // namespace

CInfoBoxDlg::CInfoBoxDlg(CControl& control, const CContent& content)
    : CBox(control.HostWindow(), content.caption, content.buttons == 0 ? NO_CLOSE_BUTTON : Qt::WindowFlags()),
      m_control(control),
      m_content(content),
      m_layout(LayOutBox(content.text, content.buttons, ScreenSize().height())),
      m_ok(content.okName, this),
      m_cancel(content.cancelName, this) {
    for (const auto& [button, place] : {std::pair(&m_ok, m_layout.ok), std::pair(&m_cancel, m_layout.cancel)}) {
        button->setGeometry(place);
        // LayOutBox leaves the rectangle of an unwanted button null, and that alone decides what
        // is hidden.
        button->setHidden(place.isNull());
        button->setAutoDefault(false);  // Enter is the box's OK command, whichever button has the focus
    }
    connect(&m_ok, &CXPButton::clicked, this, &CInfoBoxDlg::accept);
    connect(&m_cancel, &CXPButton::clicked, this, &CInfoBoxDlg::reject);
    // Without tracking, moves would arrive only while a mouse button is held, and event() could
    // not report the others.
    setMouseTracking(true);
    Centre(m_layout.size);
}

void CInfoBoxDlg::Answer(std::string_view event, DialogCode result) {
    // The flag is set before the event goes out, so a second command given while a handler runs is
    // dropped. The box thus answers once at most.
    if (std::exchange(m_answered, true)) return;
    m_control.Fire(event, m_content.funName);
    // A handler may have closed the box already.
    if (isVisible()) done(result);
}

// Reports mouse activity over the box itself, then lets the base class handle the event as usual.
// Input that a button ignores is passed on to its parent, hence the test for a child at that
// point. Moves and wheel turns carry no button and so pass the middle button test.
bool CInfoBoxDlg::event(QEvent* event) {
    if (const auto type = event->type(); type == QEvent::MouseMove || type == QEvent::Wheel ||
                                         type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const auto& pointer = static_cast<const QSinglePointEvent&>(*event);
        const bool onButton = childAt(pointer.position().toPoint());
        if (!onButton && pointer.button() != Qt::MiddleButton) m_control.Fire("FireScreenShieldEvent");
    }
    return CBox::event(event);
}

void CInfoBoxDlg::keyPressEvent(QKeyEvent* event) {
    // Such a box is the page's to close. A modal one would hold the page for ever, so its keys do work.
    if (m_content.buttons == 0 && !m_content.modal) return;
    // Keys not named here end in this method: they do not reach QDialog's own key handling.
    if (event->key() == Qt::Key_Escape) reject();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) accept();
}

void CInfoBoxDlg::closeEvent(QCloseEvent* event) {
    // Qt must not close the window by itself, as the page would then get no answer. With buttons,
    // the request counts as Cancel; without them it has no effect.
    event->ignore();
    if (m_content.buttons != 0) reject();
}

void CInfoBoxDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawBoxIcon(painter, ICON_CORNER, m_content.type);
    // Unusually wide letters spill over the text area rather than being cut off.
    painter.drawText(m_layout.textArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, m_layout.text);
}

CLoadingDlg::CLoadingDlg(QWidget* owner, const QString& text) : CBox(owner, text, Qt::FramelessWindowHint) {
    QFont font("Times New Roman", -1, QFont::Thin, true);
    font.setPixelSize(30);
    const QFontMetrics metrics(font);
    const QSize overhang(metrics.height(), 0);  // Italic letters lean out of their places.
    // The title has already been cut by CBox. Line breaks in it become spaces, since the letters
    // are measured and drawn as a single line.
    const QString shown =
        metrics.elidedText(windowTitle().simplified(), Qt::ElideRight, ScreenSize().width() - overhang.width());

    QBitmap letters(metrics.size(Qt::TextSingleLine, shown) + overhang);
    // A new bitmap has undefined contents, and stray set bits would become visible specks of the
    // window.
    letters.clear();
    QPainter painter(&letters);
    painter.setFont(font);
    painter.drawText(letters.rect(), Qt::AlignCenter, shown);
    // Painting must be finished before the region is made from the bitmap.
    painter.end();

    QPalette colours;
    colours.setColor(QPalette::Window, BOX_BLUE);
    setPalette(colours);
    // To Qt an empty mask means the whole window.
    const QRegion shape(letters);
    // An empty text therefore leaves a single blue pixel instead of a blue rectangle.
    Centre(shape.isEmpty() ? QSize(1, 1) : letters.size());
    setMask(shape);
}

CAboutInfoDlg::CAboutInfoDlg(QWidget* owner, const QString& caption, QString version, QString date,
                             const QString& button)
    : CBox(owner, caption), m_version(std::move(version)), m_date(std::move(date)), m_button(button, this) {
    m_button.setGeometry(362, 14, 68, 22);
    m_button.setDefault(true);
    connect(&m_button, &CXPButton::clicked, this, &QDialog::accept);
    Centre({444, 96});
}

void CAboutInfoDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawBoxIcon(painter, {18, 30}, BOX_INFORMATION);
    // This text ends at 70 + 286 = 356, short of the button at 362. The date starts at 48, below
    // the button's end at 36, and can run on to 430.
    painter.drawText(QRect(70, 14, 286, 34), Qt::TextWordWrap, Shown(m_version));
    painter.drawText(QRect(70, 48, 360, 34), Qt::TextWordWrap, Shown(m_date));
}
