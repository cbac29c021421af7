// The wait for a reader that has closed its output: its status when it ends,
// and no longer than the deadline or a stop when it does not.
#include "kwo_host/reader_exit_posix.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A child that ends with `code` after `delay`.
pid_t childEndingAfter(std::chrono::milliseconds delay, int code) {
    const pid_t pid = fork();
    if (pid == 0) {
        usleep(static_cast<useconds_t>(delay.count() * 1000));
        _exit(code);
    }
    return pid;
}

void reap(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ReaderExit, GivesTheStatusOfAChildThatEnds) {
    const volatile std::sig_atomic_t stop = 0;
    for (const auto delay : {0ms, 50ms}) {
        const pid_t pid = childEndingAfter(delay, 3);
        ASSERT_GT(pid, 0);
        const std::optional<int> status = kwo_host::exitWithin(pid, Clock::now() + 10s, stop);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 3);
    }
}

TEST(ReaderExit, EndsAtTheDeadlineOrAStopWithTheChildStillRunning) {
    const pid_t pid = childEndingAfter(60s, 0);
    ASSERT_GT(pid, 0);
    const volatile std::sig_atomic_t running = 0;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(kwo_host::exitWithin(pid, start + 300ms, running).has_value());
    const Clock::duration took = Clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 3s);
    const volatile std::sig_atomic_t stopped = 1;
    const Clock::time_point asked = Clock::now();
    EXPECT_FALSE(kwo_host::exitWithin(pid, asked + 60s, stopped).has_value());
    EXPECT_LT(Clock::now() - asked, 3s) << "a stop ends the wait, not the deadline";
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the child is left to its caller";
    reap(pid);
}

} // namespace
