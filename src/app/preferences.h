#pragma once

// The user-defaults flags the shell keeps outside the settings document: one-time migration
// flags and similar. Values are text, numbers or Booleans; a flag reads false when absent.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace panefit {

using PreferenceValue = std::variant<bool, long long, double, std::string>;

class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<PreferenceValue> value(const std::string& key) = 0;
    // Stores the value and makes sure it reached the disk; false when it could not be written.
    // Acting on a one-time flag waits for this answer.
    virtual bool setValue(const std::string& key, const PreferenceValue& value) = 0;
    virtual std::vector<std::string> keys() = 0;

    // A Boolean flag; anything but true (absent, another type) reads false.
    bool flag(const std::string& key)
    {
        const auto v = value(key);
        return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
    }
    bool setFlag(const std::string& key, bool on) { return setValue(key, PreferenceValue(on)); }
};

} // namespace panefit
