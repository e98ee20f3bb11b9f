/*
 * Turns activity entries into the texts and groups that the log pane shows, without touching any
 * widget or keeping state. The pane groups the entries first, then asks for a tally per group and
 * the texts of each row.
 */
#include "ui/settings/tremor_log/activity_days.h"

#include "ui/settings/view_text.h"
#include "ui/settings/whole_number.h"

#include <QStringList>

#include <algorithm>

namespace panefit {

std::vector<ActivityDay> activityDays(const std::vector<ActivityEntry>& entries, const DatePattern& dayText)
{
    std::vector<ActivityDay> days;
    for (const ActivityEntry& entry : entries) {
        const QString day = dayText.format(entry.date);
        // Searches all groups, not just the last, so a day text that turns up again later joins
        // its first group.
        auto it = std::find_if(days.begin(), days.end(), [&](const ActivityDay& d) { return d.day == day; });
        if (it == days.end())
            days.push_back({day, {entry}});
        else
            it->entries.push_back(entry);
    }
    return days;
}

QString dayTally(const std::vector<ActivityEntry>& entries)
{
    // Four entries with one refusal read "3 moves, 1 refused"; with no refusals the second part is
    // left out.
    const auto refused = std::count_if(entries.begin(), entries.end(), [](const ActivityEntry& e) { return e.isRefusal(); });
    const auto moves = static_cast<qsizetype>(entries.size()) - refused;
    QString text = QString::number(moves) + (moves == 1 ? QStringLiteral(" move") : QStringLiteral(" moves"));
    if (refused > 0)
        text += QStringLiteral(", ") + QString::number(refused) + QStringLiteral(" refused");
    return text;
}

// The log pane looks for the first " on " here to keep the size uncut, so the separator must stay
// the same in both places.
QString sizeText(const ActivityEntry& entry)
{
    return QString::number(wholeNumber(entry.to[2])) + QChar(0x00D7) + QString::number(wholeNumber(entry.to[3])) +
           QStringLiteral(" on ") + viewText(entry.display);
}

QString spokenRow(const ActivityEntry& entry, const QString& time)
{
    QStringList parts{time};
    // A window without a title says nothing rather than an empty pause.
    for (const std::string* text : {&entry.title, &entry.app, &entry.window})
        if (!text->empty())
            parts << viewText(*text);
    // A refusal gets neither size nor detail, even if the entry holds them.
    if (entry.isRefusal()) {
        parts << QStringLiteral("refused");
    } else {
        parts << sizeText(entry);
        if (!entry.detail.empty())
            parts << viewText(entry.detail);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace panefit
