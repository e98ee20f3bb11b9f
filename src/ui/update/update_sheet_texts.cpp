/*
 * Turns an update session's stage and figures into the words, the bar value and the height that
 * the update window shows. The functions read the session and change nothing in it, so they can be
 * asked in any order and again after each change; the one thing kept between calls is a time zone.
 * progressLine() builds its download text with megabytes(), and displayTitle() works on a string
 * already made, such as title() returns.
 */
#include "ui/update/update_sheet_texts.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace panefit::ui::updateSheet {

using Kind = UpdateSession::StageKind;

namespace {
bool updating(Kind kind) { return kind == Kind::downloading || kind == Kind::extracting || kind == Kind::installing; }
} // namespace

QString kicker(const UpdateSession& session)
{
    switch (session.kind()) {
    case Kind::checking: return QStringLiteral("CHECKING");
    case Kind::found: return QStringLiteral("UPDATE AVAILABLE");
    case Kind::upToDate: return QStringLiteral("UP TO DATE");
    case Kind::failed: return QStringLiteral("UPDATE STOPPED");
    default: return QStringLiteral("UPDATING");
    }
}

QString title(const UpdateSession& session)
{
    switch (session.kind()) {
    case Kind::checking: return QStringLiteral("Looking for a newer Panefit");
    case Kind::upToDate: return QStringLiteral("You have the newest Panefit");
    case Kind::failed: return QStringLiteral("The update did not finish");
    default: return QStringLiteral("v") + QString::fromStdString(session.version());
    }
}

QString displayTitle(const QString& title)
{
    // title() starts its sentences with a capital, so of its results just the version titles take
    // this path: "v2.1b" becomes "v2.1B".
    if (title.startsWith(QLatin1Char('v')))
        return QStringLiteral("v") + title.mid(1).toUpper();
    return title.toUpper();
}

QString releaseLine(const UpdateSession& session)
{
    if (!session.released() || session.kind() == Kind::checking || session.kind() == Kind::upToDate)
        return {};
    // Looked up once and kept. Where the system's time zone data lacks this zone its own zone
    // stands in, and the day may differ: 02:00 UTC on March 6, 2026 is still March 5 in New York.
    static const QTimeZone newYork = [] {
        QTimeZone zone("America/New_York");
        return zone.isValid() ? zone : QTimeZone::systemTimeZone();
    }();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(session.released()->time_since_epoch());
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms.count(), newYork);
    return QStringLiteral("Released ") + QLocale().toString(when, QStringLiteral("MMM d, yyyy"));
}

QString progressKicker(const UpdateSession& session)
{
    switch (session.kind()) {
    case Kind::downloading: return QStringLiteral("Downloading");
    case Kind::extracting: return QStringLiteral("Unpacking");
    default: return QStringLiteral("Installing");
    }
}

QString megabytes(std::uint64_t bytes)
{
    // to_chars ignores the locale (Qt sets the C library's from the environment, which could give
    // "1,5") and rounds the binary value to nearest like printf ("%.1f" of 1.25 is "1.2").
    std::array<char, 48> buffer{};
    const double value = static_cast<double>(bytes) / 1'000'000.0;
    // The largest 64-bit count gives "18446744073709.6", 16 characters, so the buffer cannot run
    // out and the error code needs no check.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer.data(), static_cast<int>(result.ptr - buffer.data())) + QStringLiteral(" MB");
}

QString progressLine(const UpdateSession& session)
{
    if (session.kind() == Kind::extracting)
        return QStringLiteral("Checking the signature and unpacking.");
    if (session.kind() == Kind::downloading) {
        // With an expected size of 0 there is no total to name, so the line gives just what has
        // arrived.
        if (session.expected() > 0)
            return megabytes(session.received()) + QStringLiteral(" of ") + megabytes(session.expected());
        return megabytes(session.received());
    }
    return QStringLiteral("Panefit closes and opens again as v") + QString::fromStdString(session.version()) +
           QStringLiteral(" in a moment.");
}

std::optional<double> barValue(const UpdateSession& session)
{
    const auto fraction = session.fraction();
    // Tested before the clamp, which would let NaN through and turn infinity into a full bar.
    if (!fraction || !std::isfinite(*fraction))
        return std::nullopt;
    return std::clamp(*fraction, 0.0, 1.0);
}

int height(const UpdateSession& session)
{
    const Kind kind = session.kind();
    if (kind == Kind::failed)
        return 360;
    if (kind == Kind::checking || kind == Kind::upToDate)
        return 300;
    int notes = 0;
    if (session.notes().empty())
        notes = 40;
    for (const auto& section : session.notes())
        notes += 52 + 24 * static_cast<int>(std::min<std::size_t>(section.items.size(), 1000));
    const int base = updating(kind) ? 336 : 250;
    // An offer with one section of three items asks for 250 + 52 + 72 = 374 pixels; one without
    // notes comes to 290 and is raised to 340.
    return std::clamp(base + std::min(notes, 100000), 340, 540);
}

} // namespace panefit::ui::updateSheet
