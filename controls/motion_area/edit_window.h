#pragma once

#include <QImage>
#include <QWidget>
#include <array>

#include "controls/motion_area/motion_area.h"
#include "controls/motion_area/tool_button.h"

class CControl;

constexpr int32_t PICTURE_ERROR_TOO_SMALL = 408;
constexpr int32_t PICTURE_ERROR_UNUSABLE = 409;

/// The camera's picture with the area tinted green, and the six tools beside it. Until it is first given a picture it
/// ignores the mouse and raises no events.
class CEditWindow : public QWidget {
public:
    /// Pencil, eraser, rectangle, fill, clear, invert.
    using ToolNames = std::array<QString, 6>;

    explicit CEditWindow(CControl& owner);

    /// A null picture stands for the built-in one. On an error code the picture has not changed, and the window
    /// takes input and raises events all the same.
    int32_t SetPicture(const QImage& picture, std::u32string_view areaText);
    const CMotionArea& Area() const { return m_area; }

    /// With an empty name among them, the built-in names are used and the answer is false.
    bool SetToolNames(const ToolNames& names);

private:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void OnTool(CToolButton::Symbol symbol);
    std::optional<QPoint> CellAt(QPoint point) const;
    void Report(std::string_view event);

    CControl& m_owner;
    CMotionArea m_area;
    CMotionArea::Tool m_tool = CMotionArea::Tool::Pencil;
    bool m_isInUse = false;  ///< since the first SetPicture, whatever it answered
    QImage m_plain;
    QImage m_tinted;
    std::array<CToolButton*, 6> m_buttons{};
};
