#pragma once

// Starting Panefit when the user logs in.

#include <optional>
#include <string>

namespace panefit {

enum class LoginItemStatus { enabled, notRegistered, disabled };

class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual LoginItemStatus status() = 0;
    // Each returns nothing on success, else the reason in words people read.
    virtual std::optional<std::string> registerItem() = 0;
    virtual std::optional<std::string> unregisterItem() = 0;
    // Brings an enabled item up to date when what it starts is no longer this program (the
    // program was installed elsewhere since); nothing, or why that failed.
    virtual std::optional<std::string> followProgram() { return std::nullopt; }
};

} // namespace panefit
