/*
 * Drives the real host from outside, with Xvfb and the host as child processes. Begin writes the
 * scripts to a file that an agent in the page polls; the agent starts them in order and logs a
 * marked answer line for each, which Finish looks for in the host's output. Mouse and keys go
 * through xdotool, while windows and pixels are read over Xlib. The X server must be up before the
 * host starts, and a page must be open before a script can be answered.
 */
#include "tests/support/windows/host_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <sstream>
#include <stdexcept>

#include "platform/files/files.h"
#include "tests/support/windows/control_driver.h"

// Last, because its macros collide with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

namespace fs = std::filesystem;

namespace {

// For Await and Xdotool; the other waits keep Eventually's own limit.
constexpr std::chrono::seconds PATIENCE(90);
// The agent below spells out this mark and the file name as literals, so they must change
// together.
constexpr std::string_view ANSWER_MARK = "@answer ";
constexpr const char* SCRIPTS_FILE = "test-scripts.json";

// Added to the page under test. It takes scripts from a file, so the host needs no door for tests.
constexpr std::string_view AGENT = R"(
window.recordedEvents = [];
window.scriptText = value => typeof value == "string" ? value : JSON.stringify(value) ?? "undefined";
addEventListener("load", function poll() {
    const request = new XMLHttpRequest();
    request.open("GET", "test-scripts.json");
    request.responseType = "json";
    request.onloadend = () => {
        setTimeout(poll, 10);
        const ticket = Number(sessionStorage.nextTicket ?? 0);
        const script = request.response?.[ticket];  // None if the file was replaced under the reader.
        if (script === undefined) return;
        sessionStorage.nextTicket = ticket + 1;
        new Promise(resolve => resolve((0, eval)(script))).then(scriptText, error => `threw ${error}`)
            .then(text => console.log(`@answer ${ticket} ${JSON.stringify([text])}`));
    };
    request.send();
});
)";

// The pointers borrow from `texts`, which must outlive them. The null at the end is how exec finds
// the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

/// `added` wins over the test's own environment, and its later entries over its earlier ones.
std::vector<std::string> MergeEnvironment(const std::vector<std::string>& added) {
    // Keyed by name, so each variable is passed once: "A=1" followed by "A=2" leaves "A=2".
    std::map<std::string, std::string> byName;
    const auto add = [&](const std::string& entry) { byName[entry.substr(0, entry.find('='))] = entry; };
    for (char** entry = environ; *entry; ++entry) add(*entry);
    for (const auto& entry : added) add(entry);
    std::vector<std::string> merged;
    for (const auto& [name, entry] : byName) merged.push_back(entry);
    return merged;
}

// Each caller gets a connection of its own, closed with the pointer. The error handler holds for
// the whole process; Xlib's default one would end the test.
auto Connect(const std::string& name) {
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name.c_str()), XCloseDisplay);
    if (!display) throw std::runtime_error("cannot open display " + name);
    // A window may vanish between being listed and being asked about.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return display;
}

std::string WindowTitle(Display* display, Window window) {
    XTextProperty title{};
    // A window without the property, or one that is already gone, has an empty title.
    if (!XGetTextProperty(display, window, &title, XInternAtom(display, "_NET_WM_NAME", False))) return {};
    const std::unique_ptr<unsigned char, int (*)(void*)> owner(title.value, XFree);
    return {title.value, title.value + title.nitems};
}

// Searches depth first, a window before its children. One that is not viewable is skipped with all
// below it, since nothing inside it can be seen either.
std::optional<QRect> FindBelow(Display* display, Window window, const std::string& title) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
    Window other = 0;
    if (WindowTitle(display, window) == title) {
        int x = 0, y = 0;
        // The attributes give a position relative to the parent, so the corner is translated to
        // the root window's coordinates.
        XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &other);
        return QRect(x, y, attributes.width, attributes.height);
    }
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &other, &other, &children, &count)) return {};
    const std::unique_ptr<Window, int (*)(void*)> owner(children, XFree);
    // XQueryTree lists children from bottom to top, so counting down finds the topmost match
    // first.
    while (count--) {
        if (const auto found = FindBelow(display, children[count], title)) return found;
    }
    return {};
}

}  // namespace

CChildProcess::CChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                             const fs::path& output, const fs::path& errors) {
    // Both lists are built before the fork, so that the child need not allocate memory: a lock
    // held by another thread at the fork would stay locked there.
    const auto variables = MergeEnvironment(environment);
    const auto argv = Pointers(command), envp = Pointers(variables);
    // With O_APPEND both streams may share one file, as in Xdotool, without overwriting each
    // other. O_CLOEXEC closes these descriptors at exec, but the copies made by dup2 stay open.
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC;
    const CFileDescriptor out(open(output.c_str(), flags, 0600)), err(open(errors.c_str(), flags, 0600));
    m_pid = fork();
    if (m_pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (m_pid > 0) return;
    // Set in the child, this outlasts the exec and ends the program if the thread that started it
    // goes away first.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(out.Get(), STDOUT_FILENO);
    dup2(err.Get(), STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only if exec failed. 127 is the shell's status for a command not found, and _exit
    // leaves the test's own exit handlers alone.
    _exit(127);
}

CChildProcess::~CChildProcess() {
    // Asks first, and kills if the program is still there when Eventually gives up. Status comes
    // before each signal, because the id of a program already waited for may belong to another.
    for (const int signal : {SIGTERM, SIGKILL}) {
        if (Status()) return;
        kill(m_pid, signal);
        if (Eventually([&] { return Status().has_value(); })) return;
    }
}

std::optional<int> CChildProcess::Status() {
    int status = 0;
    // waitpid reports an end just once, so the result is kept for later calls. A program killed by
    // SIGKILL, signal 9, gives 137.
    if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return m_status;
}

CHostSession::CHostSession() {
    fs::copy(WENDREL_STAGE, Root(), fs::copy_options::recursive);
    // Xvfb picks a free display and writes its number to standard output. Without -noreset it
    // would reset whenever its last client left, as each xdotool run does.
    m_server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                              "tcp", "-noreset"},
                     environment, m_folder / "display", m_folder / "server-errors");
    // The newline shows that the number is complete: "7\n" becomes ":7".
    Await("the X server", [&] { return FileContent(m_folder / "display").ends_with('\n'); });
    m_display = ":" + std::to_string(std::stoi(FileContent(m_folder / "display")));
    // The pointer starts in the middle of the screen, where it would hover over the page.
    Xdotool("mousemove 1279 1023");
}

// Members go in reverse order, so the host ends before its X server, and the folder they write to
// goes last.
CHostSession::~CHostSession() = default;

void CHostSession::Open(const std::string& body, QSize size) {
    OpenWithAgent(Root() / "page/test.html", R"(<!DOCTYPE html><meta charset="utf-8"><body style="margin:0">)" + body,
                  size);
}

void CHostSession::OpenDefaultPage(QSize size) {
    const fs::path page = Root() / "page/index.html";
    OpenWithAgent(page, FileContent(page), size);
}

void CHostSession::OpenWithAgent(const fs::path& page, const std::string& html, QSize size) {
    // Tickets are indexes into this list and start again at 0 with the new host.
    m_scripts.clear();
    PutFile(page.parent_path() / SCRIPTS_FILE, "[]");
    PutFile(page.parent_path() / "test-agent.js", AGENT);
    PutFile(page, html + R"(<script src="test-agent.js"></script>)");
    Start({"--page", page, "--size", std::to_string(size.width()) + "x" + std::to_string(size.height())});
    // The agent starts polling at the load event, so an answer proves that the page has loaded;
    // the promise also waits for an animation frame.
    Eval("new Promise(requestAnimationFrame)");
}

void CHostSession::Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{Root() / "bin/wendrel"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string home = m_folder.Path();
    std::vector<std::string> variables{"DISPLAY=" + m_display,  "HOME=" + home,        "XDG_RUNTIME_DIR=" + home,
                                       "SDL_AUDIODRIVER=dummy", "QT_QPA_PLATFORM=xcb", "LC_ALL=C.UTF-8"};
    // The test's entries come last, so they win over the defaults above.
    variables.insert(variables.end(), environment.begin(), environment.end());
    // A host still running from an earlier start is ended before the new one begins.
    m_host.emplace(command, variables, m_folder / "output", m_folder / "errors");
}

// The file holds all scripts so far, and the agent picks by index; the third script gets ticket 2.
int CHostSession::Begin(const std::string& script) {
    m_scripts.push_back(script);
    QJsonArray all;
    for (const auto& each : m_scripts) all.append(ToScript(each));
    const fs::path file = Root() / "page" / SCRIPTS_FILE, next = file.string() + ".next";
    PutFile(next, ScriptText(all));
    // The rename swaps the file in one step, so the page cannot read a half-written list.
    fs::rename(next, file);
    return static_cast<int>(m_scripts.size()) - 1;
}

std::string CHostSession::Finish(int ticket) {
    // The space at the end keeps ticket 1 from matching the answer to ticket 12.
    const std::string start = std::string(ANSWER_MARK) + std::to_string(ticket) + " ";
    QJsonArray answer;
    Await("the end of: " + m_scripts.at(ticket), [&] {
        for (const auto& line : OutputLines()) {
            if (line.starts_with(start)) answer = QJsonDocument::fromJson(line.c_str() + start.size()).array();
        }
        // The text comes wrapped in an array, so even an empty answer counts as having arrived.
        return !answer.isEmpty();
    });
    return ScriptText(answer[0]);
}

bool CHostSession::Becomes(const std::string& expression) {
    // An expression that throws answers "threw ...", which counts as not true yet, so it may name
    // things that do not exist so far.
    return Eventually([&] { return Eval("Boolean(" + expression + ")") == "true"; });
}

void CHostSession::Record(const std::string& control, const std::vector<std::string>& events) {
    std::string script;
    for (const auto& event : events) {
        // For CurWinDown the page gets a handler that pushes
        // `CurWinDown(${values.map(scriptText)})`; turning the array into text joins the values
        // with commas, giving "CurWinDown(1,65536)".
        script += control + ".attachEvent('" + event + "', (...values) => recordedEvents.push(`" + event +
                  "(${values.map(scriptText)})`));";
    }
    if (const std::string result = Eval(script); result.starts_with("threw")) throw std::runtime_error(result);
}

std::vector<std::string> CHostSession::TakeEvents(size_t count) {
    // Too few events are best reported by the caller's comparison.
    if (count) std::ignore = Becomes("recordedEvents.length >= " + std::to_string(count));
    std::vector<std::string> events;
    // splice takes and clears the list in one step of the page, so no event is lost or given
    // twice.
    for (const auto event : QJsonDocument::fromJson(Eval("recordedEvents.splice(0)").c_str()).array()) {
        events.push_back(ScriptText(event));
    }
    return events;
}

std::vector<std::string> CHostSession::OutputLines() const {
    std::vector<std::string> lines;
    std::istringstream output(FileContent(m_folder / "output"));
    // A last line without its newline may still be in the writing, so it is left out: "a\nb" gives
    // just "a".
    for (std::string line; std::getline(output, line) && !output.eof();) lines.push_back(line);
    return lines;
}

std::vector<std::string> CHostSession::Console() const {
    auto lines = OutputLines();
    std::erase_if(lines, [](const std::string& line) { return line.starts_with(ANSWER_MARK); });
    return lines;
}

std::string CHostSession::Errors() const {
    return FileContent(m_folder / "errors");
}

int CHostSession::WaitForExit() {
    Await("the host's end", [&] { return m_host->Status().has_value(); });
    return *m_host->Status();
}

// Also stops waiting once the host has ended. The condition is then tried once more, because what
// the host wrote just before its end still counts.
void CHostSession::Await(const std::string& what, const std::function<bool()>& condition) {
    std::ignore = Eventually([&] { return (m_host && m_host->Status()) || condition(); }, PATIENCE);
    if (condition()) return;
    const auto status = m_host ? m_host->Status() : std::nullopt;
    throw std::runtime_error("waited in vain for " + what +
                             (status ? "\nthe host ended with " + std::to_string(*status) : "") + "\n" + Errors());
}

std::string CHostSession::Xdotool(const std::string& arguments) {
    const fs::path output = m_folder / "xdotool";
    // The shell splits and unquotes the arguments; exec puts xdotool in its place, so status and
    // signals concern xdotool itself.
    CChildProcess tool({"sh", "-c", "exec xdotool " + arguments}, {"DISPLAY=" + m_display, "LC_ALL=C.UTF-8"}, output,
                       output);
    if (!Eventually([&] { return tool.Status().has_value(); }, PATIENCE) || tool.Status() != 0) {
        throw std::runtime_error("xdotool " + arguments + ": " + FileContent(output));
    }
    return FileContent(output);
}

void CHostSession::Click(int x, int y, int button) {
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " + std::to_string(button));
}

std::optional<QRect> CHostSession::FindWindow(const std::string& title) const {
    const auto display = Connect(m_display);
    return FindBelow(display.get(), DefaultRootWindow(display.get()), title);
}

QRect CHostSession::WaitForWindow(const std::string& title) {
    std::optional<QRect> place;
    // Await may test again after a success, so a place once found is kept even if the window has
    // gone since.
    Await("the window " + title, [&] { return place || (place = FindWindow(title)); });
    return *place;
}

QRect CHostSession::WaitForFocus(const std::string& title) {
    const auto display = Connect(m_display);
    Await("the keyboard to reach " + title, [&] {
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus(display.get(), &focus, &revertTo);
        // The focused window itself must carry the title; focus on an untitled child does not
        // count.
        return WindowTitle(display.get(), focus) == title;
    });
    return WaitForWindow(title);
}

QImage CHostSession::Screenshot() const {
    const auto display = Connect(m_display);
    const Screen* screen = DefaultScreenOfDisplay(display.get());
    // At the server's depth of 24 a pixel takes four bytes in both images, so the rows have no
    // padding and one pass copies them all.
    XImage* image = XGetImage(display.get(), screen->root, 0, 0, screen->width, screen->height, AllPlanes, ZPixmap);
    QImage copy(image->width, image->height, QImage::Format_RGB32);
    const auto* from = reinterpret_cast<const uint32_t*>(image->data);
    // Format_RGB32 wants the top byte set: 0x00102030 becomes 0xFF102030.
    std::transform(from, from + image->width * image->height, reinterpret_cast<uint32_t*>(copy.bits()),
                   [](uint32_t pixel) { return pixel | 0xFF000000; });
    XDestroyImage(image);
    return copy;
}
