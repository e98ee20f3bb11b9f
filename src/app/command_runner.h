#pragma once

// Runs a helper program to its end and hands back what it wrote: standard output and standard
// error together, in the order written. The output is read while the program runs, so a program
// that writes more than a pipe holds never waits on a full pipe.

#include <string>
#include <vector>

namespace panefit {

struct CommandResult {
    bool started = false; // false: the program could not be started; `error` says why
    int exitStatus = -1;  // the exit status; -1 when it ended by a signal
    std::string output;   // at most outputLimit bytes are kept; the rest is read and dropped
    std::string error;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    static constexpr std::size_t outputLimit = 1 << 20;

    // Blocks until the program has ended.
    virtual CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) = 0;
};

class ProcessCommandRunner final : public CommandRunner {
public:
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override;
};

} // namespace panefit
