#pragma once

// What Panefit knows about updates, as menus and the About pane show it: the answer of the last
// check, whether a check runs, whether the last one failed, when it happened and whether this
// copy can update itself. Plain values, replaced whole whenever the updater reports.

#include "platform/time/clock.h"

#include <optional>
#include <ostream>
#include <string>

namespace panefit {

// The locale and time zone that dates shown to the user follow (ICU ids such as "en_US" and
// "Europe/Berlin"); an empty id stands for the system's own. Tests pin both.
struct LocalCalendar {
    std::string locale;
    std::string timeZone;
};

// The answer of the last update check.
class UpdateAvailability {
public:
    enum class Kind {
        available, // a newer version is offered
        unknown,   // no answer yet, or the last check failed
        upToDate,  // nothing newer than the running version
    };

    struct MenuRow {
        std::string title;
        std::string subtitle;
        friend bool operator==(const MenuRow&, const MenuRow&) = default;
    };

    // Unknown.
    UpdateAvailability() = default;

    // `version` is the offered version's display text, used unchanged (no version arithmetic:
    // "2.4" and "2.4.0" are different answers).
    static UpdateAvailability available(std::string version);
    static UpdateAvailability unknown() { return {}; }
    static UpdateAvailability upToDate();

    Kind kind() const { return m_kind; }
    // The offered version; empty unless `available`.
    const std::string& version() const { return m_version; }

    // The status menu's update row: "v" + version + " Available" over "Click to learn more…";
    // nothing when no newer version is offered.
    std::optional<MenuRow> menuRow() const;

    // The About pane's line for the last check: "Never checked" without a date; otherwise
    // "Last check: Today, " / "Last check: Yesterday, " + the time of day, or
    // "Last check: " + abbreviated month and day + ", " + the time for any other day (also a day
    // after `now`, when the clock was set back). Days are counted in the calendar's time zone;
    // the texts follow its locale.
    static std::string lastCheckLine(std::optional<WallTime> date, WallTime now, const LocalCalendar& calendar);

    friend bool operator==(const UpdateAvailability&, const UpdateAvailability&) = default;

private:
    Kind m_kind = Kind::unknown;
    std::string m_version;
};

// The updater's state as shown to the user. The default value is what Panefit knows at launch.
struct UpdateStatus {
    UpdateAvailability availability;
    bool checking = false; // a check is under way now
    bool failed = false;   // the last check ended in failure
    // When the updater last checked: at launch the updater's own record, afterwards the time of
    // each check that brought an answer.
    std::optional<WallTime> lastChecked;
    // An updater runs, and a test feed is set or a feed is configured for an installed copy.
    bool canUpdate = false;

    friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

std::ostream& operator<<(std::ostream& os, const UpdateAvailability& a);

} // namespace panefit
