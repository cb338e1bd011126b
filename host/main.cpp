#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>

#include "host/host_window.h"
#include "platform/files/files.h"
#include "platform/memory/arenas.h"

namespace {

constexpr int USAGE_ERROR = 2;

struct COptions {
    QUrl page;
    QSize size;
};

[[noreturn]] void Refuse(int status, const QString& complaint) {
    std::fprintf(stderr, "wendrel: %s\n", qUtf8Printable(complaint));
    std::exit(status);
}

QUrl PageUrl(const QString& given) {
    const QUrl url(given);
    if (url.scheme() == "http" || url.scheme() == "https") return url;
    const QUrl file = url.isLocalFile() ? url : QUrl::fromLocalFile(QFileInfo(given).absoluteFilePath());
    if (!QFileInfo(file.toLocalFile()).isFile())
        Refuse(EXIT_FAILURE, "cannot load the page " + given + ": no such file");
    return file;
}

/// Needs no display, so that mistakes are reported anywhere.
COptions ParseOptions(const QStringList& arguments, const std::filesystem::path& root) {
    constexpr const char* usage = "usage: wendrel [--page FILE_OR_URL] [--size WxH]";
    const QCommandLineOption page("page", {}, "FILE_OR_URL", QString::fromStdString(root / "page/index.html"));
    const QCommandLineOption size("size", {}, "WxH", "1280x800");
    const QCommandLineOption help("help");
    QCommandLineParser parser;
    parser.addOptions({page, size, help});
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) Refuse(USAGE_ERROR, usage);
    if (parser.isSet(help)) {
        std::puts(usage);
        std::exit(EXIT_SUCCESS);
    }
    const auto sides = QRegularExpression(R"(^([1-9]\d{0,3})x([1-9]\d{0,3})$)").match(parser.value(size));
    if (!sides.hasMatch()) Refuse(USAGE_ERROR, usage);
    return {PageUrl(parser.value(page)), {sides.captured(1).toInt(), sides.captured(2).toInt()}};
}

/// Qt keeps its sockets in the user's runtime folder, and warns at every start when none is named.
void ProvideRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QByteArray folder = QDir::tempPath().toLocal8Bit() + "/wendrel-runtime-" + QByteArray::number(getuid());
    mkdir(folder.constData(), 0700);
    // One that somebody else made, or that others may enter, is not ours to use.
    struct stat status {};
    if (lstat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
        (status.st_mode & 0777) == 0700) {
        qputenv("XDG_RUNTIME_DIR", folder);
    }
}

void PrepareEnvironment() {
    ProvideRuntimeFolder();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM").startsWith("wayland")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) Refuse(EXIT_FAILURE, "there is no X display (DISPLAY is not set)");
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
    // The page is forms and lists and the panes are painted in software. Without GL the window system's graphics
    // driver, with its code generator, is never loaded: 45 MB less for the page and 40 MB less for the process.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    // A minimised client must still run its patrols on time.
    QByteArray flags = "--disable-background-timer-throttling --disable-renderer-backgrounding ";
    if (geteuid() == 0) flags += "--no-sandbox ";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).trimmed());
}

/// Warnings that say only what was chosen: Qt says the first of a frame for each menu and tool tip that opens from
/// it (CInputRouter makes up for it), and the second once, because GL is switched off.
void HideExpectedWarnings() {
    static const QtMessageHandler print =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            constexpr std::array expected{"must be a top level window.", "neither GLX nor EGL are enabled"};
            const auto isExpected = [&](const char* text) { return message.endsWith(QLatin1String(text)); };
            if (std::ranges::none_of(expected, isExpected)) print(type, context, message);
        });
}

/// A request to end goes the same way as closing the window, so that recordings are finished.
void QuitOnSignals() {
    static const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    auto* notifier = new QSocketNotifier(wake, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
        notifier->setEnabled(false);
        Quit(EXIT_SUCCESS);
    });
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, [](int) { eventfd_write(wake, 1); });
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    BoundMallocArenas();
    const std::filesystem::path root = ModuleFolder().parent_path();
    const COptions options = ParseOptions(QStringList(argv, argv + argc), root);
    PrepareEnvironment();

    HideExpectedWarnings();  // first: Qt says the second while it starts
    int qtArguments = 1;
    QApplication application(qtArguments, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    QuitOnSignals();

    CHostWindow window(options.page, root / "controls");
    window.resize(options.size);
    // In this order, because the engine's first view makes Qt replace a window that is already on the screen.
    window.load(options.page);
    window.show();
    return QApplication::exec();
}
