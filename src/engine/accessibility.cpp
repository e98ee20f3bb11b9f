#include "engine/accessibility.h"

#include <string>
#include <utility>

namespace panefit {

namespace {

// The tool's own name for messages ("/usr/bin/reset-permission" gives "reset-permission").
std::string toolName(const std::string& executable)
{
    auto slash = executable.find_last_of('/');
    return slash == std::string::npos ? executable : executable.substr(slash + 1);
}

} // namespace

Accessibility::Accessibility(Trust& trust, WindowAccess& windows, ToolRunner& tools,
                             std::optional<std::string> identifier)
    : m_trust(trust), m_windows(windows), m_tools(tools), m_identifier(std::move(identifier))
{
}

bool Accessibility::isTrusted() { return m_trust.isTrusted(); }

void Accessibility::setMessagingTimeout(float seconds) { m_windows.setMessagingTimeout(seconds); }

std::string Accessibility::paneName() { return m_trust.settingsPaneName(); }

bool Accessibility::requestTrust(bool clearingStaleRow)
{
    if (clearingStaleRow)
        clearStaleRow();
    return m_trust.requestTrust();
}

void Accessibility::clearStaleRow()
{
    if (m_trust.isTrusted())
        return;
    if (!m_identifier)
        return;
    const std::string& identifier = *m_identifier;
    // A platform that keeps no permission list has nothing stale to clear.
    auto reset = m_trust.staleEntryReset(identifier);
    if (!reset)
        return;
    const std::string tool = toolName(reset->executable);
    const ToolResult result = m_tools.run(reset->executable, reset->arguments);
    if (!result.started) {
        diagnose("own row not cleared before asking (" + identifier + "): could not run " + tool);
        return;
    }
    diagnose("own row " + std::string(result.exitStatus == 0 ? "cleared" : "not cleared") + " before asking ("
             + identifier + ", " + tool + " exit " + std::to_string(result.exitStatus) + ")");
}

void Accessibility::openSettings()
{
    clearStaleRow();
    // Asking first makes the platform list this program in the pane, so the user finds it there.
    m_trust.requestTrust();
    m_trust.openSettings();
}

void Accessibility::diagnose(const std::string& detail)
{
    if (onDiagnostic)
        onDiagnostic(detail);
}

} // namespace panefit
