#pragma once

// Moving from the identity earlier builds ran under, once per user, at the very start of the
// process: preferences the current identity lacks are copied from the old one; the old identity's
// privacy entries are reset with the platform's tool, off the main thread; and the desktop's
// settings application, when one runs and a reset was started, is asked to quit so that it shows
// the new identity when opened again. Each step leaves a diagnostics line through `record`.
//
// On Linux no platform keeps such entries, so only the preferences road runs for real; the rest
// runs on the fakes of the tests.

#include "app/command_runner.h"
#include "app/preferences.h"
#include "platform/trust.h"
#include "platform/workspace.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

namespace legacyIdentity {

// Diagnostics lines with named fields; may be called from the background job's thread.
using Record = std::function<void(const std::string& kind, const std::map<std::string, std::string>& fields)>;

struct Environment {
    // This identity's preferences.
    Preferences& own;
    // The preferences stored under another identity.
    std::function<std::unique_ptr<Preferences>(const std::string& identifier)> preferencesOf;
    CommandRunner& tools;
    // The command that resets an identity's privacy entries; nothing where the platform keeps none.
    std::function<std::optional<StaleEntryReset>(const std::string& identifier)> resetCommand;
    // Runs a job on a background thread and returns at once.
    std::function<void(std::function<void()>)> inBackground;
    // The running applications, and the identifier of the desktop's settings application
    // (nothing where there is none to quit).
    Workspace* workspace = nullptr;
    std::optional<std::string> settingsApplicationID;
    // This program's own identifier.
    std::string ownIdentifier;
};

inline constexpr const char* carriedOverFlag = "carriedOverLegacyDefaults";
inline constexpr const char* clearedFlag = "clearedLegacyPermissions";

// Runs the steps whose one-time flag is not set yet.
void adopt(const std::vector<std::string>& older, Environment& env, const Record& record);

void carryOverDefaults(const std::string& old, Environment& env);
// Blocks while the tool runs; call on the background thread.
void clearPermissions(const std::string& old, const StaleEntryReset& command, Environment& env, const Record& record);
void quitSystemSettings(Environment& env, const Record& record);

// "key=value" pairs sorted by key, joined by single spaces.
std::string formatFields(const std::map<std::string, std::string>& fields);

} // namespace legacyIdentity

} // namespace panefit
