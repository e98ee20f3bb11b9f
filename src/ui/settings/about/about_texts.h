#pragma once

// The About pane's texts, as pure functions: the version line, the two lines of the update
// status, the release-notes address of an offered version, the data folder written from "~",
// and the release day of a version.

#include "core/update_status.h"
#include "platform/time/clock.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace panefit::about {

// The product's web site and the maker's page.
QUrl productPage();
QUrl makerPage();

// "v2.3 (118) · 1a2b3c4"; an empty version or build reads "0".
QString versionLine(const std::string& version, const std::string& build, const std::string& sha);

struct StatusLines {
    QString first;
    QString second;
};
// The status row's lines for the running version, the last-check line computed for `now`.
StatusLines statusLines(const UpdateStatus& status, const std::string& runningVersion, WallTime now,
                        const LocalCalendar& calendar);

// The release notes of an offered version: <site>/release-notes/Panefit-<version>.html, only
// for a version made of ASCII letters, digits, ".", "+" and "-" (nothing else can add a path
// or a query); nothing for any other version text.
std::optional<QUrl> releaseNotesPage(const std::string& version);

// `path` with the home folder written as "~": only when it is the home folder itself or lies
// inside it (HOME=/home/u leaves /home/user2 as it is). An empty or relative home changes nothing.
QString homeRelativePath(const QString& path, const QString& home);

// The day a version was released, "Mar 1, 2025", as New York saw it (the system's zone when ICU
// does not know New York); month names in `locale` (empty: the system's).
QString releaseDay(WallTime when, const std::string& locale = {});

} // namespace panefit::about
