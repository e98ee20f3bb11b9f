#include "app/desktop_backend.h"

#include "platform/kwin/kwin_desktop.h"
#include "platform/x11/desktop.h"

#include <cstdlib>

namespace panefit {

namespace {

std::string variable(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

template <typename Desktop>
class Backend final : public DesktopBackend {
public:
    Backend(BackendKind kind, std::unique_ptr<Desktop> desktop) : m_kind(kind), m_desktop(std::move(desktop)) {}
    BackendKind kind() const override { return m_kind; }
    PlatformServices services() override { return m_desktop->services(); }
    HotKeys& hotKeys() override { return m_desktop->hotKeys(); }
    KeyboardMap* keyboardMap() override
    {
        if constexpr (std::is_same_v<Desktop, kwin::KWinDesktop>)
            return m_desktop->keyboardMap();
        else
            return &m_desktop->keyboardMap();
    }
    int fileDescriptor() const override { return m_desktop->fileDescriptor(); }
    void processPendingEvents() override { m_desktop->processPendingEvents(); }
    void setDiagnostics(std::function<void(const std::string&)> record) override
    {
        m_desktop->onDiagnostic = std::move(record);
    }

private:
    BackendKind m_kind;
    std::unique_ptr<Desktop> m_desktop;
};

} // namespace

SessionFacts sessionFactsFromEnvironment()
{
    return SessionFacts{variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"), variable("XDG_CURRENT_DESKTOP"),
                        variable("DISPLAY")};
}

bool isWaylandSession(const SessionFacts& facts)
{
    return facts.sessionType == "wayland" || (!facts.waylandDisplay.empty() && facts.sessionType != "x11");
}

BackendOpening openDesktopBackend(const SessionFacts& facts, Scheduler& scheduler, Clock& clock)
{
    BackendOpening out;
    if (isWaylandSession(facts)) {
        std::string error;
        if (auto desktop = kwin::KWinDesktop::open(scheduler, clock, {}, &error)) {
            out.backend = std::make_unique<Backend<kwin::KWinDesktop>>(BackendKind::kwin, std::move(desktop));
            out.diagnostics.push_back("backend: KWin (Wayland session)");
            return out;
        }
        out.diagnostics.push_back("backend: KWin not available on this Wayland session: " + error);
        out.warning = x11OnlyWarning;
    }
    std::string error;
    if (auto desktop = x11::Desktop::open(scheduler, clock, {}, &error)) {
        out.backend = std::make_unique<Backend<x11::Desktop>>(BackendKind::x11, std::move(desktop));
        out.diagnostics.push_back(out.warning.empty() ? std::string("backend: X11")
                                                      : "backend: X11 (" + out.warning + ")");
        return out;
    }
    out.warning.clear();
    out.error = "cannot use the X display: " + error;
    return out;
}

} // namespace panefit
