#pragma once

// How every benchmark prints: rows of one Markdown table. A figure stands beside a baseline from the same run, so
// that the verdict says something about the code and little about the machine.

#include <functional>
#include <optional>
#include <string>

/// The bound that a figure, or its ratio to a baseline, should keep.
struct AIM {
    double bound;
    bool isUpper;
};

constexpr AIM AtMost(double bound) {
    return {bound, true};
}

constexpr AIM AtLeast(double bound) {
    return {bound, false};
}

/// Prints each row as soon as it is known.
class CReport {
public:
    /// Prints the table's head, and lets `measure` fill it. Gives the program's exit status: a missed aim is a
    /// result, and only an exception is a failure.
    static int Run(const std::string& benchmark, const std::function<void(const CReport&)>& measure);

    /// The aim is for measured / baseline.
    void Compare(const std::string& figure, double measured, double baseline, const std::string& unit,
                 std::optional<AIM> aim = {}) const;
    /// The aim is for the figure itself.
    void State(const std::string& figure, double measured, const std::string& unit, AIM aim) const;

private:
    explicit CReport(std::string benchmark) : m_benchmark(std::move(benchmark)) {}

    const std::string m_benchmark;
};
