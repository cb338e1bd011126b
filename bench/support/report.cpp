/*
 * Turns figures into table rows on standard output, while a failure's message goes to standard
 * error. Run prints the head and hands a report to the benchmark, whose calls to Compare and State
 * each add a row. Both build their cells with the same helpers, and Print flushes after every row.
 */
#include "bench/support/report.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/text/text.h"

namespace {

constexpr std::array WIDTHS{6, 66, 15, 15, 6, 10, 7};
using Row = std::array<std::string, WIDTHS.size()>;

void Print(const Row& row) {
    // A text longer than its column is not cut, but pushes the rest of the row along.
    for (size_t i = 0; i < row.size(); ++i) std::printf("| %-*s ", WIDTHS[i], row[i].c_str());
    std::puts("|");
    std::fflush(stdout);
}

std::string Amount(double value, const std::string& unit) {
    // With "ms", 3 gives "3 ms", 12.5 gives "12.50 ms" and 250.4 gives "250 ms".
    return Format("%.*f %s", value >= 100 || value == std::floor(value) ? 0 : 2, value, unit.c_str());
}

std::string Bound(AIM aim, const std::string& unit) {
    return Format("%s %g %s", aim.isUpper ? "<=" : ">=", aim.bound, unit.c_str());
}

std::string Verdict(double value, AIM aim) {
    return (aim.isUpper ? value <= aim.bound : value >= aim.bound) ? "met" : "MISSED";
}

}  // namespace

int CReport::Run(const std::string& benchmark, const std::function<void(const CReport&)>& measure) try {
    Print({"", "figure", "measured", "baseline", "ratio", "aim", "verdict"});
    Row rule;
    for (size_t i = 0; i < rule.size(); ++i) rule[i].assign(WIDTHS[i], '-');
    Print(rule);

    CReport report(benchmark);
    measure(report);
    return EXIT_SUCCESS;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", benchmark.c_str(), failure.what());
    return EXIT_FAILURE;
}

void CReport::Compare(const std::string& figure, double measured, double baseline, const std::string& unit,
                      std::optional<AIM> aim) const {
    const double ratio = measured / baseline;
    // The verdict takes the unrounded ratio: 1.504 prints as 1.50 and still misses an upper bound
    // of 1.5.
    Print({m_benchmark, figure, Amount(measured, unit), Amount(baseline, unit),
           Format("%.*f", ratio < 1 ? 3 : 2, ratio), aim ? Bound(*aim, "") : "", aim ? Verdict(ratio, *aim) : ""});
}

void CReport::State(const std::string& figure, double measured, const std::string& unit, AIM aim) const {
    Print({m_benchmark, figure, Amount(measured, unit), "", "", Bound(aim, unit), Verdict(measured, aim)});
}
