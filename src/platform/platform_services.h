#pragma once

// The platform services the engine works on, handed over together. The owner (the app, or a
// test's simulated desktop) keeps them alive for as long as the engine uses them.

#include "platform/displays.h"
#include "platform/tool_runner.h"
#include "platform/trust.h"
#include "platform/window_access.h"
#include "platform/window_list.h"
#include "platform/workspace.h"

namespace panefit {

struct PlatformServices {
    Displays& displays;
    Trust& trust;
    WindowAccess& windows;
    Workspace& workspace;
    WindowList& windowList;
    ToolRunner& tools;
};

} // namespace panefit
