// What one import may spend, all of it: the memory and the time of the
// reader (kwo-host's child) and of the steps after it. The steps count what
// they would hold before they hold it, and look at the time between pieces
// of their work, so that a small file whose structure multiplies ends with a
// message that names the budget, not with the machine's memory taken.
#pragma once

#include "import_progress.hpp"

#include <chrono>
#include <string>

namespace kwo_import {

using BudgetClock = std::chrono::steady_clock;

struct ImportBudget {
    unsigned long long memoryBytes = 0; // 0: no limit
    // Said after the size in a message: how the budget was set and how to
    // give more, "(the budget for a 1.4 KB file; give it more with --memory)".
    std::string memoryNote;
    // Whether the note names the size itself, as the page's does.
    bool noteNamesTheMemory = false;
    double seconds = 0; // 0: no limit
    std::string timeNote;
    BudgetClock::time_point deadline{}; // when the seconds run out
};

// The budget of an import in this process that is given none: in a
// WebAssembly instance the most memory the instance may grow to (the page's
// import worker sets it); elsewhere no limit.
ImportBudget processBudget();

// A budget of `seconds` from now.
void startClock(ImportBudget& budget, double seconds);
// The seconds left, at least 0; the budget's whole seconds where it has none.
double secondsLeft(const ImportBudget& budget);
bool timeIsUp(const ImportBudget& budget);

// Throws ImportFailure ("it takes longer than 5 s (give it more with
// --timeout)") once the time is up.
void requireTime(const ImportBudget& budget);
// What the program holds besides what the steps count: its code, its
// libraries, its buffers (kwo-host holds about 11 MiB before it reads).
inline constexpr unsigned long long kProgramBytes = 16ull << 20;

// Throws ImportFailure when `bytes`, an eighth more for what the allocator
// keeps of memory freed, and the program hold more than the budget: "WHAT,
// which need about 3.1 GiB of memory; the import may use 64 MiB (...)".
void requireMemory(const ImportBudget& budget, unsigned long long bytes, const std::string& what);

// The caller's progress held to the budget's time too: checkIn() throws
// once it is up.
class BudgetedProgress : public ImportProgress {
  public:
    BudgetedProgress(ImportProgress& progress, const ImportBudget& budget)
        : progress_(progress), budget_(budget) {}
    void begin(const char* stage, long total) override { progress_.begin(stage, total); }
    void advance(long done) override { progress_.advance(done); }
    bool stopRequested() override { return progress_.stopRequested(); }
    void checkIn() override {
        progress_.checkIn();
        requireTime(budget_);
    }

  private:
    ImportProgress& progress_;
    const ImportBudget& budget_;
};

// "2 GiB", "1.5 GiB", "512 MiB", "200 bytes": memory, in powers of two.
std::string memoryText(unsigned long long bytes);
// "1.4 KB", "100 MB", "3.2 GB", "45 bytes": a file's size, in powers of ten.
std::string fileSizeText(unsigned long long bytes);
// "5 s", "0.3 s".
std::string secondsText(double seconds);

} // namespace kwo_import
