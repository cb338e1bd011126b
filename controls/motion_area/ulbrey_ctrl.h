#pragma once

#include "controls/motion_area/edit_window.h"
#include "platform/scripting/control.h"

/// The motion-area editor as the page sees it (docs/scripting/ulbrey.md); its methods are in ulbrey_table.cpp.
class CUlbreyCtrl : public CControl {
public:
    QWidget* Window() override { return &m_editor; }

    std::string GetOcxDirectoryPath() const;
    int32_t SetPic(const QString& bitmapPath, const QString& area);
    int16_t GetNumOfOne() const { return static_cast<int16_t>(m_editor.Area().Count()); }
    std::string GetArea() const { return m_editor.Area().Text(); }
    bool InternationToolName(QString pencil, QString eraser, QString rectangle, QString fill, QString clear,
                             QString invert) {
        return m_editor.SetToolNames({pencil, eraser, rectangle, fill, clear, invert});
    }
    /// Pages call it; nothing depends on it.
    void IsSetLock(bool) {}

private:
    CEditWindow m_editor{*this};
};
