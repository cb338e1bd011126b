// The motion-area editor as the page sees it (docs/scripting/ulbrey.md).

#include <QFileInfo>
#include <QImageReader>

#include "controls/motion_area/edit_window.h"
#include "platform/files/files.h"
#include "platform/scripting/control.h"

namespace {

constexpr int32_t DISPID_CLICK = -600;

/// Null if the file is no bitmap. Reading a pipe or a device might never end.
QImage LoadBitmap(const QString& path) {
    if (!QFileInfo(path).isFile()) return {};
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

class CUlbreyCtrl : public CControl {
public:
    QWidget* Window() override { return &m_editor; }

    std::string GetOcxDirectoryPath() const { return ModuleFolder() / ""; }
    int32_t SetPic(const QString& bitmapPath, const std::string& area) {
        return m_editor.SetPicture(LoadBitmap(bitmapPath), area);
    }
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

}  // namespace

const CControlClass& WendrelControlClass() {
    static const CControlClass table{.name = "Ulbrey",
                                     .progId = "ULBREY.UlbreyCtrl.1",
                                     .create = CreateControl<CUlbreyCtrl>,
                                     .methods = {{1, "GetOcxDirectoryPath", &CUlbreyCtrl::GetOcxDirectoryPath},
                                                 {2, "SetPic", &CUlbreyCtrl::SetPic},
                                                 {3, "GetNumOfOne", &CUlbreyCtrl::GetNumOfOne},
                                                 {4, "GetArea", &CUlbreyCtrl::GetArea},
                                                 {5, "InternationToolName", &CUlbreyCtrl::InternationToolName},
                                                 {6, "IsSetLock", &CUlbreyCtrl::IsSetLock},
                                                 {DISPID_ABOUTBOX, "AboutBox", &CUlbreyCtrl::AboutBox}},
                                     .events = {{1, "ScreenShieldEvent"}, {DISPID_CLICK, "Click"}}};
    return table;
}
