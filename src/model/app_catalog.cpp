/*
 * Turns the platform's lists of running and installed applications into name-ordered rows, and
 * passes single lookups straight to the workspace. running() and installed() filter first and then
 * share sortByName(); only installed() keeps its sorted result for later calls.
 */
#include "model/app_catalog.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace panefit {

AppCatalog::AppCatalog(Workspace& workspace, std::string locale)
    : m_workspace(workspace), m_locale(std::move(locale))
{
}

void AppCatalog::sortByName(std::vector<AppRef>& refs, const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    // Without a collator for the locale the list stays in the order it came in, which callers must
    // be able to live with.
    if (U_FAILURE(status) || !collator)
        return;
    // Secondary strength: letters and accents count, case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    // Names are converted to UTF-16 once, ahead of the many comparisons. Positions are sorted
    // instead of rows, so keys[i] keeps belonging to refs[i] throughout.
    std::vector<icu::UnicodeString> keys;
    keys.reserve(refs.size());
    std::vector<std::size_t> order(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        keys.push_back(icu::UnicodeString::fromUTF8(refs[i].name));
        order[i] = i;
    }
    // Stability decides ties: "mail" listed before "Mail" stays before it, since the two compare
    // equal.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        UErrorCode s = U_ZERO_ERROR;
        return collator->compare(keys[a], keys[b], s) == UCOL_LESS;
    });
    std::vector<AppRef> sorted;
    sorted.reserve(refs.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(refs[i]));
    refs = std::move(sorted);
}

std::vector<AppRef> AppCatalog::running()
{
    const Pid own = m_workspace.ownPid();
    std::vector<AppRef> refs;
    for (const RunningApp& app : m_workspace.runningApplications()) {
        if (app.activationPolicy != ActivationPolicy::regular || app.pid == own || !app.bundleID)
            continue;
        refs.push_back(AppRef{*app.bundleID, app.name.value_or(*app.bundleID)});
    }
    sortByName(refs, m_locale);
    return refs;
}

std::vector<AppRef> AppCatalog::installed()
{
    if (m_installedCache)
        return *m_installedCache;
    std::vector<AppRef> refs;
    std::unordered_set<std::string> seen;
    for (const InstalledApp& app : m_workspace.installedApplications()) {
        // insert() reports false for an identifier seen before, so a second entry with the same
        // one is dropped.
        if (app.bundleID.empty() || !seen.insert(app.bundleID).second)
            continue;
        refs.push_back(AppRef{app.bundleID, app.name});
    }
    sortByName(refs, m_locale);
    // An empty list is cached too, because the test above asks whether a list was stored, not
    // whether it has rows.
    m_installedCache = refs;
    return refs;
}

std::optional<std::string> AppCatalog::icon(const std::optional<AppRef>& ref)
{
    if (!ref)
        return std::nullopt;
    return m_workspace.applicationIcon(ref->bundleID);
}

std::optional<AppRef> AppCatalog::ref(const std::string& location)
{
    auto app = m_workspace.applicationAt(location);
    if (!app || app->bundleID.empty())
        return std::nullopt;
    return AppRef{app->bundleID, app->name};
}

} // namespace panefit
