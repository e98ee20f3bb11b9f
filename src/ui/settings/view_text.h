#pragma once

// Text of the model and engine (UTF-8 in std::string_view) as Qt text, for the settings views.

#include <QString>

#include <string_view>

namespace panefit {

inline QString viewText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace panefit
