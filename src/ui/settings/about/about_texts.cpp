/*
 * Turns versions, update status, paths and times into the About pane's text and URLs, keeping no
 * state between calls. An empty version reads "0" in text but yields no release-notes page.
 */
#include "ui/settings/about/about_texts.h"

#include "ui/settings/date_pattern.h"
#include "ui/settings/view_text.h"

namespace panefit::about {

QUrl productPage() { return QUrl(QStringLiteral("https://panefit.marrowkit.com/")); }
QUrl makerPage() { return QUrl(QStringLiteral("https://marrowkit.com/")); }

QString versionLine(const std::string& version, const std::string& build, const std::string& sha)
{
    const QString v = version.empty() ? QStringLiteral("0") : viewText(version);
    const QString b = build.empty() ? QStringLiteral("0") : viewText(build);
    return QStringLiteral("v") + v + QStringLiteral(" (") + b + QStringLiteral(") \u00B7 ") + viewText(sha);
}

StatusLines statusLines(const UpdateStatus& status, const std::string& runningVersion, WallTime now,
                        const LocalCalendar& calendar)
{
    const QString running = runningVersion.empty() ? QStringLiteral("0") : viewText(runningVersion);
    // A running check hides the last result and any failure: 2.3 gives "Running v2.3" over
    // "Checking…".
    if (status.checking)
        return {QStringLiteral("Running v") + running, QStringLiteral("Checking\u2026")};
    const QString first = status.availability.kind() == UpdateAvailability::Kind::upToDate
                              ? QStringLiteral("v") + running + QStringLiteral(" is up to date.")
                              : QStringLiteral("Running v") + running;
    // A failure replaces only this line; the first still follows the availability kind.
    const QString second = status.failed
                               ? QStringLiteral("The update server could not be reached.")
                               : viewText(UpdateAvailability::lastCheckLine(status.lastChecked, now, calendar));
    return {first, second};
}

std::optional<QUrl> releaseNotesPage(const std::string& version)
{
    if (version.empty())
        return std::nullopt;
    for (char c : version) {
        // Plain ASCII ranges, which no locale can widen; one other character, as in "2.4/x",
        // rejects the whole version.
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                             c == '+' || c == '-';
        if (!allowed)
            return std::nullopt;
    }
    // "+" stays as typed in the path; QUrl keeps it (it is a sub-delimiter there).
    return QUrl(QStringLiteral("https://panefit.marrowkit.com/release-notes/Panefit-") + QString::fromLatin1(version) +
                QStringLiteral(".html"));
}

QString homeRelativePath(const QString& path, const QString& home)
{
    QString base = home;
    // "/home/u//" becomes "/home/u"; the size test keeps a lone "/" from becoming empty.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // With "/" as home, every absolute path would otherwise count as inside it.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')) || base == QStringLiteral("/"))
        return path;
    if (path == base)
        return QStringLiteral("~");
    // The slash is tested but kept: "/home/u/data" loses 7 characters and reads "~/data".
    if (path.startsWith(base + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(base.size());
    return path;
}

QString releaseDay(WallTime when, const std::string& locale)
{
    // The fixed zone decides the day: 03:00 UTC is still the evening before in New York.
    return DatePattern(u"MMM d, yyyy", LocalCalendar{locale, "America/New_York"}).format(when);
}

} // namespace panefit::about
