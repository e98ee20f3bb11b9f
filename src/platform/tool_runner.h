#pragma once

// Runs a helper program to completion, its output discarded.

#include <string>
#include <vector>

namespace panefit {

struct ToolResult {
    bool started = false; // false when the program could not be started at all
    int exitStatus = -1;  // meaningful only when started
};

class ToolRunner {
public:
    virtual ~ToolRunner() = default;

    // Starts `executable` with `arguments` and blocks until it exits.
    virtual ToolResult run(const std::string& executable, const std::vector<std::string>& arguments) = 0;
};

} // namespace panefit
