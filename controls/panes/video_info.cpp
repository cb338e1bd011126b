#include "controls/panes/video_info.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QWindow>

#include "controls/panes/display_text.h"

namespace {

constexpr qreal SMALL_DIALOG_OPACITY = 168 / 255.0;
constexpr QColor DIALOG_COLOUR(0xE6, 0xEE, 0xF9);
constexpr int VALUE_WIDTH = 96;

const char* DefaultText(int id) {
    switch (id) {
    case TEXT_SHOW_STRIP: return "显示信息栏";
    case TEXT_HIDE_STRIP: return "隐藏信息栏";
    case TEXT_MEDIA_GROUP: return "媒体";
    case TEXT_CONNECTION_GROUP: return "连接";
    case TEXT_VIDEO_GROUP: return "视频";
    case TEXT_PACKET_GROUP: return "数据包";
    case TEXT_BIT_RATE: return "码率";
    case TEXT_TOTAL_DATA: return "总数据";
    case TEXT_PROTOCOL: return "协议";
    case TEXT_TOTAL_FRAMES: return "接受总帧";
    case TEXT_RECEIVED_FRAMES: return "播放总帧";
    case TEXT_FRAME_LOSS: return "丢帧率";
    case TEXT_TOTAL_PACKETS: return "总包数";
    case TEXT_RECEIVED_PACKETS: return "接收总包";
    case TEXT_PACKET_LOSS: return "丢包率";
    case TEXT_TITLE: return "视频信息 : 窗口";
    default: return nullptr;
    }
}

QString ProtocolText(int32_t protocol) {
    static constexpr const char* NAMES[] = {"UDP", "TCP", "文件"};
    return protocol >= 0 && protocol < std::ssize(NAMES) ? NAMES[protocol] : "未识别协议";
}

QString TwoDecimals(double value) {
    return QString::number(value, 'f', 2);
}

/// Cut, not rounded. Duplicates can make `received` the larger.
QString LossText(uint32_t total, uint32_t received) {
    const uint64_t hundredths = received >= total ? 0 : uint64_t{total - received} * 10000 / total;
    return TwoDecimals(static_cast<double>(hundredths) / 100) + '%';
}

QString ValueText(EText row, const CVideoInfo& info) {
    switch (row) {
    case TEXT_BIT_RATE: return TwoDecimals(info.bitRate) + " Kbps";
    case TEXT_TOTAL_DATA: return TwoDecimals(info.totalData) + "Kbps";
    case TEXT_PROTOCOL: return ProtocolText(info.protocol);
    // Counts are shown as the page's signed numbers that they came from.
    case TEXT_TOTAL_FRAMES: return QString::number(static_cast<int32_t>(info.totalFrames));
    case TEXT_RECEIVED_FRAMES:
        return QString::number(static_cast<int32_t>(std::min(info.receivedFrames, info.totalFrames)));
    case TEXT_FRAME_LOSS: return LossText(info.totalFrames, info.receivedFrames);
    case TEXT_TOTAL_PACKETS: return QString::number(static_cast<int32_t>(info.totalPackets));
    case TEXT_RECEIVED_PACKETS: return QString::number(static_cast<int32_t>(info.receivedPackets));
    case TEXT_PACKET_LOSS: return LossText(info.totalPackets, info.receivedPackets);
    default: return {};
    }
}

void SetColours(QWidget& widget, const QColor& background) {
    QPalette palette(background);
    palette.setColor(QPalette::WindowText, Qt::black);
    widget.setPalette(palette);
}

}  // namespace

void CTexts::Replace(int id, const QString& text) {
    if (DefaultText(id)) m_replaced[id] = DisplayText(text);
}

QString CTexts::operator[](EText id) const {
    const auto found = m_replaced.find(id);
    return found == m_replaced.end() || found->second.isEmpty() ? DefaultText(id) : found->second;
}

void CInfoRows::Add(QWidget& box, std::initializer_list<EText> rows) {
    auto* form = new QFormLayout(&box);
    for (const EText id : rows) {
        const CRow& row = m_rows.emplace_back(CRow{id, new QLabel, new QLabel});
        row.label->setTextFormat(Qt::PlainText);
        row.value->setMinimumWidth(VALUE_WIDTH);
        form->addRow(row.label, row.value);
    }
}

void CInfoRows::SetLabels(const CTexts& texts) {
    for (const CRow& row : m_rows) row.label->setText(texts[row.id]);
}

void CInfoRows::SetLabel(int id, const QString& text) {
    for (const CRow& row : m_rows) {
        if (row.id == id) row.label->setText(text);
    }
}

void CInfoRows::SetValues(const CVideoInfo& info) {
    for (const CRow& row : m_rows) row.value->setText(ValueText(row.id, info));
}

CVideoInfoDlg::CVideoInfoDlg() : QFrame(nullptr, Qt::ToolTip | Qt::WindowTransparentForInput) {
    setFrameShape(QFrame::Box);
    setWindowOpacity(SMALL_DIALOG_OPACITY);
    SetColours(*this, Qt::white);
    m_rows.Add(*this, {TEXT_PROTOCOL, TEXT_PACKET_LOSS, TEXT_FRAME_LOSS, TEXT_BIT_RATE});
}

void CVideoInfoDlg::Open(const QWidget& over, const CTexts& texts) {
    m_rows.SetLabels(texts);
    Fill({});
    adjustSize();
    const QPoint cursor = QCursor::pos();
    const int limit = over.mapToGlobal(QPoint(over.width(), 0)).x();
    move(std::min(cursor.x(), limit - width()), cursor.y() - height());
    show();
}

void CVideoInfoDlg::Replace(int id, const QString& text) {
    if (isVisible()) m_rows.SetLabel(id, text);
}

CTransparenceDlg::CTransparenceDlg() {
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(true);
    SetColours(*this, DIALOG_COLOUR);
    auto* grid = new QGridLayout(this);
    const auto addGroup = [&](EText title, std::initializer_list<EText> rows) {
        const auto place = static_cast<int>(m_groups.size());
        QGroupBox* group = m_groups[title] = new QGroupBox;
        m_rows.Add(*group, rows);
        grid->addWidget(group, place / 2, place % 2);
    };
    addGroup(TEXT_MEDIA_GROUP, {TEXT_BIT_RATE, TEXT_TOTAL_DATA});
    addGroup(TEXT_CONNECTION_GROUP, {TEXT_PROTOCOL});
    addGroup(TEXT_VIDEO_GROUP, {TEXT_TOTAL_FRAMES, TEXT_RECEIVED_FRAMES, TEXT_FRAME_LOSS});
    addGroup(TEXT_PACKET_GROUP, {TEXT_TOTAL_PACKETS, TEXT_RECEIVED_PACKETS, TEXT_PACKET_LOSS});
    grid->addWidget(&m_close, 2, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    m_close.setText("Close");
    connect(&m_close, &QAbstractButton::clicked, this, &QDialog::accept);
    SetCloseButtonImage({});
}

void CTransparenceDlg::Open(const QWidget* host, int pane, int number, const CTexts& texts) {
    m_pane = pane;
    m_number = number;
    SetTexts(texts);
    Fill({});
    create();
    if (host) windowHandle()->setTransientParent(host->windowHandle());
    show();
    activateWindow();
}

void CTransparenceDlg::SetTexts(const CTexts& texts) {
    m_rows.SetLabels(texts);
    for (const auto& [id, group] : m_groups) group->setTitle(texts[id]);
    SetTitle(texts[TEXT_TITLE]);
}

void CTransparenceDlg::Replace(int id, const QString& text) {
    if (!isVisible()) return;
    m_rows.SetLabel(id, text);
    if (const auto group = m_groups.find(static_cast<EText>(id)); group != m_groups.end())
        group->second->setTitle(text);
    if (id == TEXT_TITLE) SetTitle(text);
}

void CTransparenceDlg::SetTitle(const QString& title) {
    setWindowTitle(title + QString::number(m_number));
}
