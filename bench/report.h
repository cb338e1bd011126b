#pragma once

// How every benchmark prints. A figure is judged by its ratio to a baseline from the same run, so that the verdict
// says something about the code and little about the machine.

#include <chrono>
#include <cstdio>
#include <string>

/// The bound that measured / baseline should keep.
struct Aim {
    double ratio;
    bool atMost;
};

constexpr Aim AtMost(double ratio) {
    return {ratio, true};
}

constexpr Aim AtLeast(double ratio) {
    return {ratio, false};
}

/// Prints a table, each row as soon as it is known.
class CReport {
public:
    CReport() { Print("figure", "measured", "baseline", "ratio", "aim", "met/missed"); }

    void Row(const std::string& figure, double measured, double baseline, const std::string& unit, Aim aim) {
        const double ratio = measured / baseline;
        const bool met = aim.atMost ? ratio <= aim.ratio : ratio >= aim.ratio;
        Print(figure, Number(measured) + " " + unit, Number(baseline) + " " + unit, Number(ratio),
              (aim.atMost ? "<= " : ">= ") + Number(aim.ratio), met ? "met" : "missed");
    }

private:
    static std::string Number(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", value < 100 ? 2 : 0, value);
        return text;
    }

    template <class... Cells>
    static void Print(const Cells&... cells) {
        std::printf("%-60s | %14s | %14s | %6s | %8s | %s\n", std::string(cells).c_str()...);
        std::fflush(stdout);
    }
};

/// The wall-clock time that `work` takes.
template <class Work>
double Milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
