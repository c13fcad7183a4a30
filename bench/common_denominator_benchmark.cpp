// Times the project's common-denominator search against the plain two-division loop, in one run,
// and prints how many times faster it is on each pair: the search as the program uses it (the
// fastest variant this processor runs, picked at run time) and every variant the processor can
// run. All of them test every candidate from the larger denominator upwards; only the cost of a
// test differs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "common_multiple_search.h"
#include "fraction_arithmetic.h"
#include "plain_common_multiple_search.h"

namespace {

struct Pair {
    std::string label;
    std::int32_t a;
    std::int32_t b;
    bool slow;  // billions of candidates: one iteration per repetition is plenty
};

const std::vector<Pair>& pairs() {
    static const std::vector<Pair> all{
        {"worst fitting pair 46327,46337", 46327, 46337, true},
        {"beyond 32 bits 46337,46349", 46337, 46349, true},
        {"small and large 2,1073741823", 2, 1073741823, true},
        {"everyday 2,3", 2, 3, false},
        {"everyday 4,6", 4, 6, false},
        {"everyday 12,18", 12, 18, false},
        {"everyday 360,84", 360, 84, false},
    };
    return all;
}

// The searches timed on every pair: the plain loop first, the program's own search second.
std::vector<std::string> search_names() {
    std::vector<std::string> names{"plain", "program"};
    for (const auto& variant : somma::search::search_variants()) {
        if (variant.runs_here()) {
            names.push_back(std::string(variant.name));
        }
    }
    return names;
}

// How many candidates the search tests: from the larger denominator up to the answer, or to
// 2147483647 when there is none.
std::uint64_t candidates_tested(const Pair& pair) {
    const std::int64_t larger = std::max(pair.a, pair.b);
    const std::int64_t answer =
        std::min<std::int64_t>(std::lcm(std::int64_t{pair.a}, std::int64_t{pair.b}),
                               std::numeric_limits<std::int32_t>::max());
    return static_cast<std::uint64_t>(answer - larger + 1);
}

// Collects the median time of each benchmark and, after the usual table, prints the ratio of
// the plain loop's time to each search's for every pair, and for the long searches the time and
// the processor cycles that each search spends on 64 candidates.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        print_ratios();
        print_cost_of_64_candidates();
    }

private:
    void print_ratios() const {
        const std::vector<std::string> names = search_names();
        std::cout << "\nplain loop time / search time (medians, same run):\n"
                  << std::setw(34) << std::left << "" << std::right;
        for (auto name = names.begin() + 1; name != names.end(); ++name) {
            std::cout << std::setw(10) << *name;
        }
        std::cout << '\n';
        for (const Pair& pair : pairs()) {
            const auto plain = medians_.find("plain/" + pair.label);
            if (plain == medians_.end()) {
                continue;
            }
            std::cout << "  " << std::left << std::setw(32) << pair.label << std::right;
            for (auto name = names.begin() + 1; name != names.end(); ++name) {
                const auto timed = medians_.find(*name + "/" + pair.label);
                std::cout << std::setw(9) << std::fixed << std::setprecision(1)
                          << (timed == medians_.end() ? 0.0 : plain->second / timed->second) << 'x';
            }
            std::cout << '\n';
        }
    }

    // The cycles are the time multiplied by the clock rate that Google Benchmark reads from the
    // system, which may be the nominal rate rather than the one the processor ran at.
    void print_cost_of_64_candidates() const {
        const double hertz = benchmark::CPUInfo::Get().cycles_per_second;
        std::cout << "\nper 64 candidates, nanoseconds / cycles at " << std::fixed
                  << std::setprecision(0) << hertz / 1e6 << " MHz (medians, same run):\n"
                  << std::setw(34) << std::left << "" << std::right;
        const std::vector<std::string> names = search_names();
        for (const std::string& name : names) {
            std::cout << std::setw(14) << name;
        }
        std::cout << '\n';
        for (const Pair& pair : pairs()) {
            if (!pair.slow || !medians_.contains("plain/" + pair.label)) {
                continue;
            }
            const double blocks = static_cast<double>(candidates_tested(pair)) / 64;
            std::cout << "  " << std::left << std::setw(32) << pair.label << std::right;
            for (const std::string& name : names) {
                const auto timed = medians_.find(name + "/" + pair.label);
                const double seconds = timed == medians_.end() ? 0.0 : timed->second / blocks;
                std::cout << std::setw(8) << std::setprecision(2) << seconds * 1e9 << " /"
                          << std::setw(6) << std::setprecision(1) << seconds * hertz;
            }
            std::cout << '\n';
        }
    }

    std::map<std::string, double> medians_;  // seconds
};

template <typename Search>
void register_search(const std::string& name, Search search, const Pair& pair) {
    auto* benchmark = benchmark::RegisterBenchmark(
        (name + "/" + pair.label).c_str(), [search, pair](benchmark::State& state) {
            for (auto _ : state) {
                benchmark::DoNotOptimize(search(pair.a, pair.b));
            }
        });
    benchmark->Repetitions(3)->ReportAggregatesOnly(true);
    if (pair.slow) {
        benchmark->Iterations(1)->Unit(benchmark::kMillisecond);
    } else {
        benchmark->Unit(benchmark::kNanosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const Pair& pair : pairs()) {
        register_search("plain", somma::reference::plain_least_common_multiple, pair);
        register_search("program", somma::least_common_multiple, pair);
        for (const auto& variant : somma::search::search_variants()) {
            if (variant.runs_here()) {
                register_search(
                    std::string(variant.name),
                    [&variant](std::int32_t a, std::int32_t b) {
                        return somma::search::least_common_multiple_with(variant, a, b);
                    },
                    pair);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
