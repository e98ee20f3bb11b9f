#pragma once

// The agent script's text (agent.js, compiled in). The placeholder "__PANEFIT_SERVICE__" stands for the bus
// name the agent calls, filled in when the text is written out.

namespace panefit::kwin {

const char* agentScript();

} // namespace panefit::kwin
