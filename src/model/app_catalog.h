#pragma once

// The applications the layouts editor offers for a pane: those running now, those installed,
// the icon of one, and the application whose entry the user picked as a file. It holds no state
// of the model; the installed list is read once and kept for the life of the catalog, so
// applications installed later appear after a restart.

#include "engine/window_layout.h"
#include "platform/workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace panefit {

class AppCatalog {
public:
    // `locale` (an ICU id such as "en_US") orders names as the user reads them.
    AppCatalog(Workspace& workspace, std::string locale);

    // The running applications with ordinary windows, other than Panefit itself, that lead to an
    // application entry; named by their name, else their identifier; ordered by name. Two
    // instances of one application give two rows. Read afresh on every call.
    std::vector<AppRef> running();

    // The installed applications, one per identifier (the first the platform lists wins),
    // ordered by name. Read on the first call and kept.
    std::vector<AppRef> installed();

    // The application's icon, as an icon-theme name or a file path for the interface to
    // resolve; nothing for no application, one that is not installed, or one without an icon.
    std::optional<std::string> icon(const std::optional<AppRef>& ref);

    // The application whose entry is the file at `location`; nothing when the file is not an
    // application entry or has no identifier.
    std::optional<AppRef> ref(const std::string& location);

    // Orders by name, ignoring case, by the rules of `locale`; names that compare equal keep
    // their order. Exposed for tests of the ordering rule.
    static void sortByName(std::vector<AppRef>& refs, const std::string& locale);

private:
    Workspace& m_workspace;
    std::string m_locale;
    std::optional<std::vector<AppRef>> m_installedCache;
};

} // namespace panefit
