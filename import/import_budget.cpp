/*
 * Holds an import to its budget of memory and time, and words an overrun as an ImportFailure for
 * the user. A budget starts without limits, except in a WebAssembly instance, and startClock gives
 * it a deadline. Zero stands for no limit in both memory and seconds, so the checks test for it
 * before they compare. Memory is neither measured nor reserved here: callers pass an estimate of
 * what they are about to hold.
 */
#include "import_budget.hpp"

#include "imported_model.hpp"

#include <algorithm>
#include <cstdio>

#if defined(__EMSCRIPTEN__)
#include <emscripten/em_js.h>
#include <emscripten/heap.h>
#endif

namespace kwo_import {

#if defined(__EMSCRIPTEN__)
// The most the page's import worker lets this instance grow to: it makes
// the instance's memory and says so on the module (import_worker.js).
EM_JS(double, workerMemoryLimit, (), { return Module['importMemoryBytes'] || 0; });
#endif

ImportBudget processBudget() {
    ImportBudget budget;
#if defined(__EMSCRIPTEN__)
    // 0 means the module names no limit; the most the heap can grow to is taken then.
    const double limit = workerMemoryLimit();
    budget.memoryBytes = limit > 0 ? static_cast<unsigned long long>(limit)
                                   : static_cast<unsigned long long>(emscripten_get_heap_max());
    // As the page says it of running out of memory.
    budget.memoryNote =
        "(the page's import may use up to " + std::to_string(budget.memoryBytes >> 20) + " MiB)";
    // Keeps requireMemory from stating the limit a second time.
    budget.noteNamesTheMemory = true;
#endif
    return budget;
}

void startClock(ImportBudget& budget, double seconds) {
    // Kept beside the deadline because it is what switches the clock on and what requireTime
    // quotes.
    budget.seconds = seconds;
    budget.deadline = BudgetClock::now() + std::chrono::duration_cast<BudgetClock::duration>(
                                               std::chrono::duration<double>(seconds));
}

double secondsLeft(const ImportBudget& budget) {
    if (budget.seconds <= 0) {
        return 0;
    }
    const std::chrono::duration<double> left = budget.deadline - BudgetClock::now();
    // 0 is returned both for no limit and for time run out; timeIsUp tells them apart.
    return std::max(0.0, left.count());
}

bool timeIsUp(const ImportBudget& budget) {
    return budget.seconds > 0 && BudgetClock::now() >= budget.deadline;
}

void requireTime(const ImportBudget& budget) {
    if (timeIsUp(budget)) {
        throw ImportFailure("it takes longer than " + secondsText(budget.seconds) +
                            (budget.timeNote.empty() ? "" : " " + budget.timeNote));
    }
}

void requireMemory(const ImportBudget& budget, unsigned long long bytes, const std::string& what) {
    // Dividing before multiplying keeps the sum from wrapping, and an estimate too large for it
    // becomes the largest value, which still fails a smaller budget. An estimate of 64 MiB becomes
    // 72 MiB with its eighth, then 88 MiB with the program.
    bytes = bytes > (~0ull - kProgramBytes) / 9 * 8 ? ~0ull : bytes / 8 * 9 + kProgramBytes;
    if (budget.memoryBytes > 0 && bytes > budget.memoryBytes) {
        throw ImportFailure(what + ", which need about " + memoryText(bytes) + " of memory" +
                            (budget.noteNamesTheMemory
                                 ? ""
                                 : "; the import may use " + memoryText(budget.memoryBytes)) +
                            (budget.memoryNote.empty() ? "" : " " + budget.memoryNote));
    }
}

namespace {

// value / unit with three figures at most: "1.4", "512", "15.6".
std::string figures(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2g" : "%.3g", value);
    // Three figures would turn 1010 into 1.01e+03, so four-digit values are printed whole.
    if (value >= 1000) {
        std::snprintf(text, sizeof text, "%.0f", value);
    }
    return text;
}

std::string inUnits(unsigned long long bytes, double step, const char* const units[3]) {
    // The largest unit that fits wins: 1500000 bytes are 1.4 MiB by steps of 1024 and 1.5 MB by
    // steps of 1000.
    if (bytes >= step * step * step) {
        return figures(static_cast<double>(bytes) / (step * step * step)) + " " + units[2];
    }
    if (bytes >= step * step) {
        return figures(static_cast<double>(bytes) / (step * step)) + " " + units[1];
    }
    if (bytes >= step) {
        return figures(static_cast<double>(bytes) / step) + " " + units[0];
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace

std::string memoryText(unsigned long long bytes) {
    static const char* const kUnits[3] = {"KiB", "MiB", "GiB"};
    return inUnits(bytes, 1024.0, kUnits);
}

std::string fileSizeText(unsigned long long bytes) {
    static const char* const kUnits[3] = {"KB", "MB", "GB"};
    return inUnits(bytes, 1000.0, kUnits);
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

} // namespace kwo_import
