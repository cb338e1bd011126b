#pragma once

#include <sys/types.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/wait.h"

/// A program started by a test. It is ended with the object, or with the test's process.
class CChildProcess {
public:
    /// Its output goes to the two files; `environment` holds "NAME=value" entries added to the test's own.
    CChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                  const std::filesystem::path& output, const std::filesystem::path& errors);
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    pid_t Id() const { return m_pid; }
    /// Once it has ended: its exit status, or 128 + the signal that killed it.
    std::optional<int> Status();

private:
    pid_t m_pid;
    std::optional<int> m_status;
};

/// The real host program on a private copy of the staged tree, under an X server of its own (1280 x 1024, no window
/// manager, so the window is at 0,0 and page coordinates are screen coordinates). Link window_support, and
/// add_dependencies(<test> wendrel <the controls used>).
///
///   CHostSession host;
///   host.Open(R"(<object id="panes" classid="progid:KORVANE.KorvaneCtrl.1" width="800" height="600"></object>)");
///   host.Record("panes", {"CurWinDown"});
///   EXPECT_EQ(host.Eval("panes.SetWndNum(4)"), "true");
///   host.Click(100, 100);
///   EXPECT_THAT(host.TakeEvents(1), ElementsAre("CurWinDown(1,65536)"));
///
/// Whatever waits in vain throws, with the host's error output in the message.
class CHostSession {
public:
    CHostSession();
    ~CHostSession();

    /// The copy of the staged tree; change it before Open as needed.
    std::filesystem::path Root() const { return m_folder / "stage"; }
    /// Added to the host's environment as "NAME=value". Sound goes to SDL's dummy driver unless set here.
    std::vector<std::string> environment;

    /// Starts the host on a page with this body (no margin) and waits until it has loaded.
    void Open(const std::string& body, QSize size = {1024, 768});
    /// The same for the shipped page, page/index.html.
    void OpenDefaultPage(QSize size = {1280, 800});
    /// Only starts the host with these arguments; Eval is not available.
    void Start(const std::vector<std::string>& arguments);

    /// Runs a script in the page and gives its last value (a promise is awaited): a text bare, anything else as
    /// JSON, "undefined", or "threw <the exception>". Declare variables with `var` to keep them.
    std::string Eval(const std::string& script) { return Finish(Begin(script)); }
    /// Eval in two halves, for a script that waits in a modal box.
    int Begin(const std::string& script);
    std::string Finish(int ticket);
    /// Waits until the expression is true.
    [[nodiscard]] bool Becomes(const std::string& expression);

    /// Notes these events of the control that the expression names.
    void Record(const std::string& control, const std::vector<std::string>& events);
    /// Waits for at least `count` noted events, and takes all that there are, each as "Name(first,second)".
    std::vector<std::string> TakeEvents(size_t count = 0);

    /// The lines that the page wrote with console.log, and the host's error output.
    std::vector<std::string> Console() const;
    std::string Errors() const;
    /// Waits for the host to end; see CChildProcess::Status.
    int WaitForExit();
    pid_t ProcessId() const { return m_host->Id(); }

    /// Real input. Gives xdotool's output: Xdotool("mousemove 10 20 mousedown 1 mousemove 300 20 mouseup 1").
    std::string Xdotool(const std::string& arguments);
    void Click(int x, int y, int button = 1);
    void Key(const std::string& key) { Xdotool("key " + key); }
    /// Waits for a visible window with exactly this title, and gives its place on the screen.
    QRect WaitForWindow(const std::string& title);
    /// The same, and waits until that window has the keyboard.
    QRect WaitForFocus(const std::string& title);
    bool HasWindow(const std::string& title) { return FindWindow(title).has_value(); }

    /// The whole screen; look at it with .save("/tmp/x.png").
    QImage Screenshot() const;
    /// 0xRRGGBB
    uint32_t Pixel(int x, int y) const { return Screenshot().pixel(x, y) & 0xFFFFFF; }
    /// As for the DISPLAY variable.
    const std::string& DisplayName() const { return m_display; }

private:
    void OpenWithAgent(const std::filesystem::path& page, const std::string& html, QSize size);
    void Await(const std::string& what, const std::function<bool()>& condition);
    std::vector<std::string> OutputLines() const;
    std::optional<QRect> FindWindow(const std::string& title) const;

    CTempDir m_folder;
    std::optional<CChildProcess> m_server;
    std::string m_display;
    std::optional<CChildProcess> m_host;
    std::vector<std::string> m_scripts;
};
