/*
 * Starts the soak client as a child process and follows its standard output through a pipe. The
 * constructor runs the current executable again with positional arguments, and a reader thread
 * turns the child's lines into stats, memory samples and quiet points, which the getters copy
 * under the same mutex. Wait with a limit polls the child and kills it on silence or past the
 * deadline. The destructor makes sure that the child has ended, then joins the reader, which stops
 * at end of file.
 */
#include "soak/client_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace std::chrono_literals;

CClientProcess::CClientProcess(const SoakClientOptions& options) {
    int pipeEnds[2];
    // Both ends close on exec. The client keeps only the copy that dup2 puts on its standard
    // output, which does not inherit the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const std::vector<std::string> arguments = {"soak_wendrel",
                                                "--client",
                                                std::to_string(options.port),
                                                options.base,
                                                options.records,
                                                std::to_string(options.seconds),
                                                std::to_string(options.seed),
                                                std::to_string(options.paceMilliseconds),
                                                options.quietPoints ? "1" : "0"};
    // Built before the fork, so the child allocates nothing for it. The pointers lead into
    // `arguments`, which must live until execv.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execv("/proc/self/exe", argv.data());
        // Reached only if execv fails: leaves without flushing the stdio buffers copied from the
        // parent, and Wait reports 127.
        _exit(127);
    }
    // While the parent held this end, the reader would never see end of file, and the join in the
    // destructor would hang.
    close(pipeEnds[1]);
    m_output = fdopen(pipeEnds[0], "r");
    m_reader = std::thread([this] { Read(); });
}

CClientProcess::~CClientProcess() {
    if (!m_bEnded) Kill();
    m_reader.join();
    std::fclose(m_output);
}

void CClientProcess::Kill() {
    kill(m_pid, SIGKILL);
    Wait();
}

int CClientProcess::Wait(std::optional<Clock::duration> limit) {
    const auto deadline = Clock::now() + limit.value_or(0s);
    for (int status = 0;;) {
        const pid_t ended = waitpid(m_pid, &status, limit ? WNOHANG : 0);
        if (ended == m_pid) {
            m_bEnded = true;
            // A client ended by SIGKILL, signal 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (ended < 0 && errno != EINTR) return -1;
        std::unique_lock lock(m_mutex);
        if (Clock::now() > deadline || Clock::now() - m_lastLine > SILENCE) {
            // The reader needs the mutex to go on draining the pipe while waitpid blocks.
            lock.unlock();
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_bEnded = true;
            return -1;
        }
        // A new line wakes this early, but the child's exit does not notify, so the timeout bounds
        // how late it is noticed.
        m_changed.wait_for(lock, 200ms);
    }
}

void CClientProcess::Read() {
    char line[256];
    while (std::fgets(line, sizeof line, m_output)) {
        std::lock_guard lock(m_mutex);
        m_lastLine = Clock::now();
        Quiet quiet;
        // "stats 5 3 2 1 0 84.5" is kept as "5 3 2 1 0 84.5", and what follows its last space,
        // 84.5, joins the memory samples.
        if (std::strncmp(line, "stats ", 6) == 0) {
            m_stats.assign(line + 6, std::strcspn(line + 6, "\n"));
            m_memory.push_back(std::stod(m_stats.substr(m_stats.rfind(' '))));
        }
        // Holds from here until a complete quiet line arrives; CSoak::InjectFaults starts no fault
        // meanwhile.
        if (std::strncmp(line, "settle", 6) == 0) m_bSettling = true;
        if (std::sscanf(line, "quiet %zu %zu %lf %lf %lf %lf", &quiet.descriptors, &quiet.threads, &quiet.pss,
                        &quiet.anon, &quiet.inUse, &quiet.kept) == 6) {
            m_quiet.push_back(quiet);
            m_bSettling = false;
        }
        m_changed.notify_all();
    }
}
