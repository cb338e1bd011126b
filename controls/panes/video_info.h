#pragma once

// The two dialogs that show how a pane's stream is received.

#include <QDialog>
#include <QFrame>
#include <map>

#include "controls/panes/image_button.h"

class QGroupBox;
class QLabel;

/// The texts that the page may replace; the numbers are those of `SetInternationalText`.
enum EText {
    TEXT_SHOW_STRIP = 201,
    TEXT_HIDE_STRIP = 202,
    TEXT_MEDIA_GROUP = 203,
    TEXT_CONNECTION_GROUP = 204,
    TEXT_VIDEO_GROUP = 205,
    TEXT_PACKET_GROUP = 206,
    TEXT_BIT_RATE = 207,
    TEXT_TOTAL_DATA = 208,
    TEXT_PROTOCOL = 209,
    TEXT_TOTAL_FRAMES = 210,
    TEXT_RECEIVED_FRAMES = 211,
    TEXT_FRAME_LOSS = 212,
    TEXT_TOTAL_PACKETS = 213,
    TEXT_RECEIVED_PACKETS = 214,
    TEXT_PACKET_LOSS = 215,
    TEXT_TITLE = 217,
    TEXT_CLOSE_BUTTON_IMAGE = 1000,
};

class CTexts {
public:
    /// An empty text brings the default back; an unknown number is ignored.
    void Replace(int id, const QString& text);
    QString operator[](EText id) const;

private:
    std::map<int, QString> m_replaced;
};

struct CVideoInfo {
    int32_t protocol = 0;
    uint32_t totalFrames = 0;
    uint32_t receivedFrames = 0;
    uint32_t totalPackets = 0;
    uint32_t receivedPackets = 0;
    float totalData = 0;
    float bitRate = 0;
};

/// Rows of a label and a value, each named by its label's text number.
class CInfoRows {
public:
    void Add(QWidget& box, std::initializer_list<EText> rows);
    void SetLabels(const CTexts& texts);
    /// Also an empty one.
    void SetLabel(int id, const QString& text);
    void SetValues(const CVideoInfo& info);

private:
    struct CRow {
        EText id;
        QLabel* label;
        QLabel* value;
    };
    std::vector<CRow> m_rows;
};

/// The small translucent box over a pane's hot spot.
class CVideoInfoDlg : public QFrame {
public:
    CVideoInfoDlg();

    /// Shows zeros, with the lower left corner at the cursor but not beyond the right edge of `over`.
    void Open(const QWidget& over, const CTexts& texts);
    /// Shows the text at once if the box is open, an empty one too; it is given the default when next opened.
    void Replace(int id, const QString& text);
    void Fill(const CVideoInfo& info) { m_rows.SetValues(info); }

private:
    CInfoRows m_rows;
};

/// The modal statistics dialog. It is accepted by its Close button only.
class CTransparenceDlg : public QDialog {
public:
    CTransparenceDlg();

    /// Shows zeros and returns at once, so that the page can go on feeding it. `number` ends the title.
    void Open(const QWidget* host, int pane, int number, const CTexts& texts);
    bool Shows(int pane) const { return isVisible() && pane == m_pane; }
    /// As CVideoInfoDlg::Replace.
    void Replace(int id, const QString& text);
    void SetCloseButtonImage(const QImage& strip) { m_close.SetPictures(strip); }
    void Fill(const CVideoInfo& info) { m_rows.SetValues(info); }

private:
    void SetTexts(const CTexts& texts);
    void SetTitle(const QString& title);

    CInfoRows m_rows;
    std::map<EText, QGroupBox*> m_groups;
    CImageButton m_close{this};
    int m_pane = 0;
    int m_number = 0;
};
