/*
 * Runs programCheck::problem on files made for the purpose and on programs of the system. No value
 * means that the program passed, otherwise the result is a sentence that names the problem. The
 * tests go from the form of the file to its answer, then to the time limit, cancelling and the
 * life of the asked process. The answering program takes its orders from environment variables,
 * which child processes inherit, so a test sets them before the check and unsets them afterwards.
 */
#include "updater/program_check.h"

#include "support/temp_home.h"
#include "update_archives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace panefit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

void writeProgram(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms(0755))
{
    // The temporary stream closes the file at the end of this statement. Linux refuses to run a
    // file that is still open for writing.
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, perms);
}

TEST(ProgramCheck, OnlyAProgramOfThisComputersKindThatAnswersItsVersionPasses)
{
    testing::TempHome home;
    const std::string good = test::answeringProgram();
    struct Row {
        const char* name;
        std::string bytes;
        fs::perms perms;
        std::optional<std::string> problem; // a part of the sentence
    };
    // Twelve bytes keep the 4-byte ELF magic but end inside the 16 bytes of e_ident, so the magic
    // alone must not be enough to pass.
    const Row rows[] = {
        {"a program that answers", good, fs::perms(0755), std::nullopt},
        {"cut to nothing", "", fs::perms(0755), "is empty"},
        {"not executable", good, fs::perms(0644), "not marked as a program"},
        // It would answer, but an update never brings a script.
        {"a script", "#!/bin/sh\necho 'Panefit 2.0 (20)'\n", fs::perms(0755), "not a Linux program file"},
        {"cut short in its header", good.substr(0, 12), fs::perms(0755), "not a Linux program file"},
        {"made for another processor", test::forAnotherProcessor(good), fs::perms(0755),
         "made for another kind of computer"},
    };
    const std::atomic<bool> cancel{false};
    for (const Row& row : rows) {
        const fs::path program = home.path() / row.name;
        writeProgram(program, row.bytes, row.perms);
        const auto problem = programCheck::problem(program, 10s, cancel);
        // The text "passed" contains none of the expected parts, so a program that passes wrongly
        // fails the match with a readable message.
        if (row.problem)
            EXPECT_THAT(problem.value_or("passed"), HasSubstr(*row.problem)) << row.name;
        else
            EXPECT_EQ(problem, std::nullopt) << row.name;
    }
    EXPECT_THAT(programCheck::problem(home.path() / "missing", 10s, cancel).value_or(""), HasSubstr("no program"));
    EXPECT_THAT(programCheck::problem(home.path(), 10s, cancel).value_or(""), HasSubstr("not a file"));
}

TEST(ProgramCheck, ProgramsOfThisKindThatDoNotAnswerAsPanefitAreRefused)
{
    const std::atomic<bool> cancel{false};
    // Both are programs of this computer, so they get past the checks of the file. The second one
    // exits with 0, which leaves its output as the ground for refusing it.
    EXPECT_THAT(programCheck::problem("/bin/false", 10s, cancel).value_or(""), HasSubstr("exit status 1"));
    EXPECT_THAT(programCheck::problem("/bin/true", 10s, cancel).value_or(""), HasSubstr("did not answer as Panefit"));
}

TEST(ProgramCheck, AProgramThatDoesNotAnswerIsEndedAtTheLimitOrOnCancel)
{
    testing::TempHome home;
    const fs::path program = home.path() / "panefit";
    writeProgram(program, test::answeringProgram());
    ::setenv("ANSWER_AFTER_SECONDS", "60", 1);
    const std::atomic<bool> running{false};
    const std::atomic<bool> cancelled{true};
    auto started = std::chrono::steady_clock::now();
    // The limit of 300 ms is worded as 1 second, not as 0. The bound of 5 s below is far under the
    // 60 s the program would wait.
    EXPECT_EQ(programCheck::problem(program, 300ms, running), "The program in it did not answer within 1 second.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    started = std::chrono::steady_clock::now();
    EXPECT_THAT(programCheck::problem(program, 10s, cancelled).value_or(""), HasSubstr("cancelled"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ::unsetenv("ANSWER_AFTER_SECONDS");
}

// Whether the process ends within `limit`, watched through a descriptor that becomes readable
// when it does; a process that is gone already counts as ended.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    // The watched process is a grandchild of the test, so waitpid cannot wait for it. A pidfd
    // works for a process that is not a child.
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (watch < 0)
        return errno == ESRCH;
    pollfd p{watch, POLLIN, 0};
    // Counts a timeout (0) and an error (-1) as not ended.
    const bool ended = ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
    ::close(watch);
    return ended;
}

TEST(ProgramCheck, AProgramStillBeingAskedEndsWithTheProcessThatAsked)
{
    // The version query runs while an update installs: a Panefit killed then, kill -9 included,
    // must not leave the program it asked running on its own.
    testing::TempHome home;
    const fs::path program = home.path() / "panefit";
    writeProgram(program, test::answeringProgram());
    int pidPipe[2];
    ASSERT_EQ(::pipe(pidPipe), 0); // no close-on-exec: the asked program writes its id to it
    ::setenv("ANSWER_AFTER_SECONDS", "60", 1);
    ::setenv("ANSWER_PID_FD", std::to_string(pidPipe[1]).c_str(), 1);
    const pid_t asker = ::fork();
    // The child runs the check and leaves through _exit, which skips the exit handlers and the
    // stdio buffers it copied from the test process.
    if (asker == 0) {
        ::close(pidPipe[0]);
        const std::atomic<bool> cancel{false};
        programCheck::problem(program, 60s, cancel);
        ::_exit(0);
    }
    ::unsetenv("ANSWER_AFTER_SECONDS");
    ::unsetenv("ANSWER_PID_FD");
    ::close(pidPipe[1]);
    ASSERT_GT(asker, 0);

    pollfd p{pidPipe[0], POLLIN, 0};
    // One byte more than is read, so the digits stay zero-terminated for atoi.
    char digits[32] = {};
    // The test has closed its own write end, so poll also wakes when the other holders end without
    // writing. The read then returns 0 and `told` is false.
    const bool told = ::poll(&p, 1, 10'000) == 1 && ::read(pidPipe[0], digits, sizeof digits - 1) > 0;
    ::close(pidPipe[0]);
    ::kill(asker, SIGKILL);
    ::waitpid(asker, nullptr, 0);
    // Asserted after the asker was killed and reaped, so a failure here leaves no child behind.
    ASSERT_TRUE(told) << "the asked program never started";
    const pid_t asked = std::atoi(digits);
    // atoi gives 0 for text without digits, and kill with 0 would signal the test's own process
    // group.
    ASSERT_GT(asked, 0);

    const bool ended = endsWithin(asked, 5s);
    // A program that survived would otherwise linger for the rest of its 60 seconds.
    if (!ended)
        ::kill(asked, SIGKILL);
    EXPECT_TRUE(ended) << "the asked program outlived the process that asked";
}

TEST(ProgramCheck, PanefitItselfAnswersItsVersionQuery)
{
    const std::atomic<bool> cancel{false};
    EXPECT_EQ(programCheck::problem(PANEFIT_EXECUTABLE, 10s, cancel), std::nullopt);
}

} // namespace
} // namespace panefit
