#include "controls/motion_area/ulbrey_ctrl.h"

#include <QFileInfo>
#include <QImageReader>

#include "platform/files/files.h"

namespace {

/// Null if the file is no bitmap. Reading a pipe or a device might never end.
QImage LoadBitmap(const QString& path) {
    if (!QFileInfo(path).isFile()) return {};
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace

std::string CUlbreyCtrl::GetOcxDirectoryPath() const {
    return ModuleFolder() / "";
}

int32_t CUlbreyCtrl::SetPic(const QString& bitmapPath, const QString& area) {
    return m_editor.SetPicture(LoadBitmap(bitmapPath), area.toStdU32String());
}
