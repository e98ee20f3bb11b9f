/*
 * Turns registration outcomes, move records and window manager messages into short texts. The
 * functions keep no state and depend only on their arguments. The texts that refusal() builds are
 * what registeredDetail() expects in its list, and moveDetail() passes both sizes through
 * wholeNumber().
 */
#include "app/hot_key_texts.h"

#include "platform/hot_keys.h"
#include "ui/kit/key_caps.h"

#include <charconv>
#include <cmath>

namespace panefit::hotKeyTexts {

std::string refusal(const std::string& owner, const KeyCombo& combo, std::int32_t status)
{
    return owner + " " + ui::displayText(combo).toStdString() + " (status " + std::to_string(status) + ")";
}

std::string statusText(std::int32_t status)
{
    const std::string number = " (status " + std::to_string(status) + ")";
    switch (status) {
    case hotKeyCode::exists:
        return "refused by another program" + number;
    case hotKeyCode::invalid:
        return "no such key, or a combination that would take a typing key" + number;
    case hotKeyCode::failed:
        return "the desktop could not be asked" + number;
    default:
        return "refused" + number;
    }
}

std::string registeredDetail(std::size_t count, const std::vector<std::string>& refusals)
{
    // The count includes the refused keys: 5 with two refusals reads "registered 3 of 5". The list
    // must not be longer than the count, or the unsigned subtraction wraps round to a huge number.
    std::string detail =
        "registered " + std::to_string(count - refusals.size()) + " of " + std::to_string(count);
    if (refusals.empty())
        return detail;
    detail += "; refused by another program: ";
    for (std::size_t i = 0; i < refusals.size(); ++i)
        detail += (i ? ", " : "") + refusals[i];
    return detail;
}

std::string wholeNumber(double value)
{
    // Beyond 2^53 a double holds no fraction to drop, and the integer conversion would overflow.
    if (!std::isfinite(value) || std::fabs(value) >= 9007199254740992.0)
        return "?";
    char buffer[24];
    // Truncation goes toward zero, so 812.9 gives "812" and -3.7 gives "-3". Below the limit there
    // are at most 16 digits and a sign, which the buffer holds. to_chars writes no closing NUL,
    // hence the string is built up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<long long>(std::trunc(value)));
    return std::string(buffer, result.ptr);
}

std::string moveDetail(const MoveRecord& record)
{
    std::string detail = std::string(placement::rawValue(record.placement)) + " " + record.appName + " \u2192 " +
                         wholeNumber(record.to.width) + "\u00D7" + wholeNumber(record.to.height);
    if (!record.detail.empty())
        detail += " (" + record.detail + ")";
    return detail;
}

std::string noWindowDetail(const std::optional<RunningApp>& front)
{
    std::string detail = "no focused window";
    if (!front)
        return detail;
    // An empty name counts as none and gives way to the id, which may be missing or empty too.
    const std::optional<std::string>& named = front->name && !front->name->empty() ? front->name : front->bundleID;
    if (named && !named->empty())
        detail += " (" + *named + ")";
    return detail;
}

std::string refusalReason(const std::string& message)
{
    // The first phrase found wins. The match is on the wording of the message, so a message
    // reworded elsewhere drops to the general reason at the end.
    if (message.find("full screen") != std::string::npos)
        return "is in full screen";
    if (message.find("did not answer") != std::string::npos)
        return "did not answer (it may be busy)";
    if (message.find(keptWhereItWasMessage) != std::string::npos)
        return std::string(keptWhereItWasMessage);
    return "would not let its window move";
}

} // namespace panefit::hotKeyTexts
