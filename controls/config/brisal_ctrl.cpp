#include "controls/config/brisal_ctrl.h"

#include <QFileDialog>
#include <QMessageBox>

namespace fs = std::filesystem;

namespace {

constexpr const char* CONFIG_FILTER = "Config Files (*.cfg)";

}  // namespace

CBrisalCtrl::TextOrNull CBrisalCtrl::GetSelectFilePath() {
    const QString path = QFileDialog::getOpenFileName(HostWindow(), {}, {}, CONFIG_FILTER);
    return path.isEmpty() ? std::nullopt : ToUtf8(m_loaded.LoadExport(path.toStdString()));
}

QString CBrisalCtrl::AskWhereToSave(const QString& suggestion) const {
    return QFileDialog::getSaveFileName(HostWindow(), {}, suggestion, CONFIG_FILTER, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// The dialog's own question would be about the name as typed, not about the file that is written.
fs::path CBrisalCtrl::AskForExportPath() const {
    for (QString name = "exportconfig.cfg"; !(name = AskWhereToSave(name)).isEmpty();) {
        const fs::path path = fs::path(name.toStdString()).replace_extension(".cfg");
        name = QString::fromStdString(path);
        if (!QFileInfo::exists(name)) return path;
        QMessageBox question(QMessageBox::Warning, "Confirm Save As",
                             name + " already exists.\nDo you want to replace it?", QMessageBox::Yes | QMessageBox::No,
                             HostWindow());
        question.setTextFormat(Qt::PlainText);
        question.setDefaultButton(QMessageBox::No);
        if (question.exec() == QMessageBox::Yes) return path;
    }
    return {};
}
