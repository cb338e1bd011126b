#include "controls/panes/video_info.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QWindow>

#include "controls/panes/display_text.h"

namespace {

constexpr qreal kSmallDialogOpacity = 168 / 255.0;
constexpr QColor kDialogColour(0xE6, 0xEE, 0xF9);
constexpr int kValueWidth = 96;

const char* DefaultText(int id) {
    switch (id) {
    case kTextShowStrip: return "显示信息栏";
    case kTextHideStrip: return "隐藏信息栏";
    case kTextMediaGroup: return "媒体";
    case kTextConnectionGroup: return "连接";
    case kTextVideoGroup: return "视频";
    case kTextPacketGroup: return "数据包";
    case kTextBitRate: return "码率";
    case kTextTotalData: return "总数据";
    case kTextProtocol: return "协议";
    case kTextTotalFrames: return "接受总帧";
    case kTextReceivedFrames: return "播放总帧";
    case kTextFrameLoss: return "丢帧率";
    case kTextTotalPackets: return "总包数";
    case kTextReceivedPackets: return "接收总包";
    case kTextPacketLoss: return "丢包率";
    case kTextTitle: return "视频信息 : 窗口";
    default: return nullptr;
    }
}

QString ProtocolText(int32_t protocol) {
    static constexpr const char* kNames[] = {"UDP", "TCP", "文件"};
    return protocol >= 0 && protocol < std::ssize(kNames) ? kNames[protocol] : "未识别协议";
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
    case kTextBitRate: return TwoDecimals(info.bitRate) + " Kbps";
    case kTextTotalData: return TwoDecimals(info.totalData) + "Kbps";
    case kTextProtocol: return ProtocolText(info.protocol);
    case kTextTotalFrames: return QString::number(info.totalFrames);
    case kTextReceivedFrames: return QString::number(std::min(info.receivedFrames, info.totalFrames));
    case kTextFrameLoss: return LossText(info.totalFrames, info.receivedFrames);
    case kTextTotalPackets: return QString::number(info.totalPackets);
    case kTextReceivedPackets: return QString::number(info.receivedPackets);
    case kTextPacketLoss: return LossText(info.totalPackets, info.receivedPackets);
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
        row.value->setMinimumWidth(kValueWidth);
        form->addRow(row.label, row.value);
    }
}

void CInfoRows::SetLabels(const CTexts& texts) {
    for (const CRow& row : m_rows) row.label->setText(texts[row.id]);
}

void CInfoRows::SetValues(const CVideoInfo& info) {
    for (const CRow& row : m_rows) row.value->setText(ValueText(row.id, info));
}

CVideoInfoDlg::CVideoInfoDlg() : QFrame(nullptr, Qt::ToolTip | Qt::WindowTransparentForInput) {
    setFrameShape(QFrame::Box);
    setWindowOpacity(kSmallDialogOpacity);
    SetColours(*this, Qt::white);
    m_rows.Add(*this, {kTextProtocol, kTextPacketLoss, kTextFrameLoss, kTextBitRate});
    SetTexts({});
}

void CVideoInfoDlg::Open(const QWidget& over) {
    Fill({});
    adjustSize();
    const QPoint cursor = QCursor::pos();
    const int limit = over.mapToGlobal(QPoint(over.width(), 0)).x();
    move(std::min(cursor.x(), limit - width()), cursor.y() - height());
    show();
}

CTransparenceDlg::CTransparenceDlg() {
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(true);
    SetColours(*this, kDialogColour);
    auto* grid = new QGridLayout(this);
    const auto addGroup = [&](EText title, std::initializer_list<EText> rows) {
        const auto place = static_cast<int>(m_groups.size());
        QGroupBox* group = m_groups[title] = new QGroupBox;
        m_rows.Add(*group, rows);
        grid->addWidget(group, place / 2, place % 2);
    };
    addGroup(kTextMediaGroup, {kTextBitRate, kTextTotalData});
    addGroup(kTextConnectionGroup, {kTextProtocol});
    addGroup(kTextVideoGroup, {kTextTotalFrames, kTextReceivedFrames, kTextFrameLoss});
    addGroup(kTextPacketGroup, {kTextTotalPackets, kTextReceivedPackets, kTextPacketLoss});
    grid->addWidget(&m_close, 2, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    m_close.setText("Close");
    connect(&m_close, &QAbstractButton::clicked, this, &QDialog::accept);
    SetCloseButtonImage({});
    SetTexts({});
}

void CTransparenceDlg::Open(const QWidget* host, int pane, int number) {
    m_pane = pane;
    m_number = number;
    setWindowTitle(m_title + QString::number(m_number));
    Fill({});
    create();
    if (host) windowHandle()->setTransientParent(host->windowHandle());
    show();
    activateWindow();
}

void CTransparenceDlg::SetTexts(const CTexts& texts) {
    m_rows.SetLabels(texts);
    for (const auto& [id, group] : m_groups) group->setTitle(texts[id]);
    m_title = texts[kTextTitle];
    setWindowTitle(m_title + QString::number(m_number));
}
