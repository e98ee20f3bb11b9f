#pragma once

// Runs helper programs as child processes, their output sent to /dev/null.

#include "platform/tool_runner.h"

namespace panefit::os {

class ProcessToolRunner final : public ToolRunner {
public:
    ToolResult run(const std::string& executable, const std::vector<std::string>& arguments) override;
};

} // namespace panefit::os
