/*
 * Works out the figures that benchmarks print: percentiles of samples, and the CPU time and memory
 * of processes as the kernel counts them. A CCpuMeter keeps a list of CPU clocks, which Total adds
 * up, and its figures are the difference between two such sums. Failed checks go through Require,
 * whose exception CReport::Run turns into a failed exit status.
 */
#include "bench/support/measure.h"

#include <pthread.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/text/text.h"

namespace {

/// The number behind `key` in one of the kernel's lists of "Key: value" lines.
long ProcValue(const std::filesystem::path& file, std::string_view key) {
    std::ifstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        // stol skips the blanks and stops at the unit, so "Pss:  1234 kB" gives 1234. A file that
        // cannot be opened has no lines and gives 0.
        if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    }
    return 0;
}

template <class Id>
std::vector<clockid_t> ClocksOf(const std::vector<Id>& ids, int (*find)(Id, clockid_t*)) {
    std::vector<clockid_t> clocks;
    for (const Id id : ids) Require(find(id, &clocks.emplace_back()) == 0, "a CPU clock cannot be found");
    return clocks;
}

}  // namespace

double Percentile(std::vector<double> values, double share) {
    Require(!values.empty(), "nothing was measured");
    // Of seven values, a share of 0.5 picks index 3; a share of 1 would pick index 7, which is
    // lowered to 6, the last.
    const auto wanted = values.begin() + std::min(static_cast<size_t>(share * values.size()), values.size() - 1);
    std::ranges::nth_element(values, wanted);
    return *wanted;
}

void Require(bool condition, const std::string& complaint) {
    if (!condition) throw std::runtime_error(complaint);
}

std::vector<pid_t> ProcessFamily(pid_t root) {
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // atoi gives 0 for names that are not numbers, such as meminfo, which skips them.
        if (const pid_t id = std::atoi(entry.path().filename().c_str())) {
            children[ProcValue(entry.path() / "status", "PPid:")].push_back(id);
        }
    }
    std::vector family{root};
    // The list grows while it is walked, so children's children are found too. An index survives
    // the list's moves in memory, where an iterator would not.
    for (size_t i = 0; i < family.size(); ++i) std::ranges::copy(children[family[i]], std::back_inserter(family));
    return family;
}

double PssMegabytes(const std::vector<pid_t>& processes) {
    double kibibytes = 0;
    for (const pid_t id : processes) {
        const long size = ProcValue(Format("/proc/%d/smaps_rollup", id), "Pss:");
        Require(size > 0, "a process's memory cannot be read");
        kibibytes += size;
    }
    return kibibytes * 1024 / 1e6;
}

CCpuMeter CCpuMeter::OfProcesses(const std::vector<pid_t>& processes) {
    return CCpuMeter(ClocksOf(processes, clock_getcpuclockid));
}

CCpuMeter CCpuMeter::OfThreads(const std::vector<pthread_t>& threads) {
    return CCpuMeter(ClocksOf(threads, pthread_getcpuclockid));
}

Clock::duration CCpuMeter::Total() const {
    Clock::duration total{};
    for (const clockid_t clock : m_clocks) {
        timespec time{};
        Require(clock_gettime(clock, &time) == 0, "what was being measured has ended");
        total += std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    }
    return total;
}
