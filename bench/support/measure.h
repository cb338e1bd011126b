#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

/// The unit of CPU figures.
inline constexpr char OF_A_CORE[] = "% CPU";

inline double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// The wall-clock time that `work` takes.
template <class Work>
double MillisecondsOf(Work work) {
    const auto start = Clock::now();
    work();
    return Milliseconds(Clock::now() - start);
}

/// `share` is 0.5 for the median, and 1 for the largest.
double Percentile(std::vector<double> values, double share);

/// Throws `complaint` unless the condition holds: a figure from a run that went wrong must not be printed.
void Require(bool condition, const std::string& complaint);

/// The process and all that descend from it.
std::vector<pid_t> ProcessFamily(pid_t root);

/// Their proportional set size, in millions of bytes.
double PssMegabytes(const std::vector<pid_t>& processes);

/// Counts CPU time, the kernel's included, from its construction.
class CCpuMeter {
public:
    /// Of this process.
    CCpuMeter() : CCpuMeter(std::vector<clockid_t>{CLOCK_PROCESS_CPUTIME_ID}) {}
    /// They must live as long as the meter is read.
    static CCpuMeter OfProcesses(const std::vector<pid_t>& processes);
    static CCpuMeter OfThreads(const std::vector<pthread_t>& threads);

    double CpuMilliseconds() const { return Milliseconds(Total() - m_startTotal); }
    double PercentOfCore() const { return 100 * CpuMilliseconds() / Milliseconds(Clock::now() - m_start); }

private:
    explicit CCpuMeter(std::vector<clockid_t> clocks) : m_clocks(std::move(clocks)) {}
    Clock::duration Total() const;

    const std::vector<clockid_t> m_clocks;
    const Clock::duration m_startTotal = Total();
    const Clock::time_point m_start = Clock::now();
};
