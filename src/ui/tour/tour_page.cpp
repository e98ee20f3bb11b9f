/*
 * Decides the tour's page list, its start position and its wording, without state or widgets.
 * OnboardingView calls pagesFor() once, when it first comes on screen, and passes that list's size
 * to clampedStart(); the step names label its dots and, in capitals, its masthead.
 */
#include "ui/tour/tour_page.h"

#include <algorithm>

namespace panefit::tourPage {

std::optional<TourPage> fromRawValue(int rawValue)
{
    // The test comes before the cast, so -1 or 5 gives nullopt instead of a page that stepName()
    // cannot name.
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<TourPage>(rawValue);
}

QString stepName(TourPage page)
{
    switch (page) {
    case TourPage::welcome:
        return QStringLiteral("Welcome");
    case TourPage::accessibility:
        return QStringLiteral("Permission");
    case TourPage::alsoRunning:
        return QStringLiteral("Also Running");
    case TourPage::shortcuts:
        return QStringLiteral("Shortcuts");
    case TourPage::layouts:
        return QStringLiteral("Layouts");
    }
    return {};
}

QString kicker(TourPage page) { return stepName(page).toUpper(); }

std::vector<TourPage> pagesFor(bool othersRunning)
{
    std::vector<TourPage> pages{TourPage::welcome, TourPage::accessibility};
    if (othersRunning)
        pages.push_back(TourPage::alsoRunning);
    pages.push_back(TourPage::shortcuts);
    pages.push_back(TourPage::layouts);
    return pages;
}

int clampedStart(int startPage, std::size_t count)
{
    // Without this exit an empty list would give min(-1, 0) = -1.
    if (count == 0)
        return 0;
    // With 4 pages, 9 becomes min(3, 9) = 3 and -2 becomes 0.
    return std::min(static_cast<int>(count) - 1, std::max(startPage, 0));
}

QString nextTitle(TourPage page, bool trusted)
{
    return page == TourPage::accessibility && !trusted ? QStringLiteral("Continue Anyway") : QStringLiteral("Continue");
}

// Compares only the start of each name, so a longer name beginning with "Rectangle" counts too.
bool runningRectangle(const QStringList& names)
{
    return std::any_of(names.begin(), names.end(),
                       [](const QString& name) { return name.startsWith(QStringLiteral("Rectangle")); });
}

QString alsoRunningHeadline(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    // "SizeUp" and "Rectangle" give "SizeUp and Rectangle are running"; one name alone takes "is".
    return names.join(QStringLiteral(" and ")) + (names.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
           QStringLiteral(" running");
}

QString alsoRunningNote(const QStringList& names)
{
    QString note = (names.size() == 1 ? QStringLiteral("It answers") : QStringLiteral("They answer")) +
                   QStringLiteral(" the same kind of shortcuts, so two apps would move one window and the last one wins.");
    // SizeUp is tested first, so with both running only its sentence is added.
    if (names.contains(QStringLiteral("SizeUp")))
        note += QStringLiteral(" Panefit starts with SizeUp's shortcuts, so there is nothing to relearn.");
    else if (runningRectangle(names))
        note += QStringLiteral(" If your hands know Rectangle's keys, Panefit can use those instead.");
    return note;
}

} // namespace panefit::tourPage
