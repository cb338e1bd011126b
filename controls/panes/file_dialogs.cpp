#include "controls/panes/file_dialogs.h"

#include <unistd.h>

#include <QFileDialog>

#include "controls/panes/display_text.h"
#include "platform/files/files.h"

namespace {

/// Empty for a text with a zero in it, which the system would read as another, shorter path.
std::filesystem::path ToPath(const QString& text) {
    return text.contains(QChar::Null) ? std::string() : text.toStdString();
}

QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QStringList patterns = parts[i + 1].split(';');
        std::ranges::replace(patterns, QString("*.*"), QString("*"));
        filters += parts[i] + " (" + patterns.join(' ') + ')';
    }
    return filters;
}

class CFileDialog : public QFileDialog {
public:
    CFileDialog(QWidget* parent, FileMode mode, const QString& filter) : QFileDialog(parent) {
        // Qt's own dialog runs in our event loop, so the video keeps moving behind it.
        setOptions(DontUseNativeDialog | HideNameFilterDetails);
        setFileMode(mode);
        if (const QStringList filters = NameFilters(filter); !filters.isEmpty()) setNameFilters(filters);
    }

    QStringList Run() { return exec() == Accepted ? selectedFiles() : QStringList(); }

    /// The operator said no, as opposed to the dialog failing or the program ending under it.
    bool WasCancelled() const { return m_bCancelled; }

private:
    void reject() override {
        m_bCancelled = true;
        QFileDialog::reject();
    }

    bool m_bCancelled = false;
};

QStringList ChooseExisting(QWidget* parent, QFileDialog::FileMode mode, const QString& filter) {
    QStringList files = CFileDialog(parent, mode, filter).Run();
    files.removeIf([](const QString& file) { return !QFileInfo(file).isFile(); });
    return files;
}

}  // namespace

bool SaveSnapshotAs(QWidget* parent, const QString& file, const QString& folder) {
    CFileDialog dialog(parent, QFileDialog::AnyFile, "*.bmp|*.bmp||");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("bmp");
    dialog.setWindowTitle("请保存文件");
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    const QString chosen = dialog.Run().value(0);
    if (dialog.WasCancelled()) DeleteFile(file);
    if (chosen.isEmpty()) return dialog.WasCancelled();

    std::error_code error;
    if (chosen == file || std::filesystem::equivalent(ToPath(file), ToPath(chosen), error)) return true;
    const auto content = ReadWholeFile(ToPath(file));
    return content && ReplaceFile(ToPath(chosen), *content) && DeleteFile(file);
}

QString ChooseFolder(QWidget* parent, const QString& title) {
    CFileDialog dialog(parent, QFileDialog::Directory, {});
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowTitle(DisplayText(title));
    dialog.setDirectory(QDir::homePath());
    return dialog.Run().value(0);
}

QString ChooseFile(QWidget* parent, const QString& filter) {
    return ChooseExisting(parent, QFileDialog::ExistingFile, filter).value(0);
}

QString ChooseFirstFile(QWidget* parent, const QString& filter) {
    const QString first = CFileDialog(parent, QFileDialog::ExistingFiles, filter).Run().value(0);
    return QFileInfo(first).isFile() ? first : QString();
}

QStringList ChooseFiles(QWidget* parent, const QString& filter) {
    QStringList files = ChooseExisting(parent, QFileDialog::ExistingFiles, filter);
    files.removeIf([](const QString& file) { return file.contains('|'); });
    return files;
}

bool DeleteFile(const QString& path) {
    return unlink(ToPath(path).c_str()) == 0;
}

QImage LoadPicture(const QString& path) {
    const auto content = ReadWholeFile(ToPath(path));
    return content ? QImage::fromData(QByteArrayView(*content)) : QImage();
}
