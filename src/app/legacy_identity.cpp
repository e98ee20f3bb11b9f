/*
 * Moves a user from older identifiers to the current one in two steps, each guarded by its own
 * flag in the current preferences. adopt() copies missing preferences at once, then gathers the
 * reset commands and hands them to a background job, while the calling thread goes on to ask the
 * settings application to quit. The job and the caller share the Environment, and both may call
 * `record`.
 */
#include "app/legacy_identity.h"

#include "engine/text.h"

#include <algorithm>

namespace panefit::legacyIdentity {

namespace {

// tolower is undefined for negative values, hence the unsigned char.
std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For "  ab\n" the first kept index is 2 and the last 3, so 3 - 2 + 1 = 2 characters are
    // taken.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

std::string formatFields(const std::map<std::string, std::string>& fields)
{
    std::string out;
    // Values go in unescaped, so one that holds a space or "=" cannot be told apart from further
    // fields.
    for (const auto& [key, value] : fields) // std::map is ordered by key
        out += (out.empty() ? "" : " ") + key + "=" + value;
    return out;
}

void adopt(const std::vector<std::string>& older, Environment& env, const Record& record)
{
    if (!env.own.flag(carriedOverFlag)) {
        // Order matters: a key found under two older identifiers keeps the value of the one listed
        // first.
        for (const std::string& old : older)
            carryOverDefaults(old, env);
        // Set after the copying, unlike the flag below: a run that ends midway copies again next
        // time, and keys already present are skipped.
        env.own.setFlag(carriedOverFlag, true);
    }
    if (env.own.flag(clearedFlag))
        return;
    // Set before the work: a reset is never tried twice, even when this run ends first.
    env.own.setFlag(clearedFlag, true);
    std::vector<std::pair<std::string, StaleEntryReset>> resets;
    for (const std::string& old : older) {
        // Compared without case, so an older spelling of the present identifier does not reset
        // this program's own entries.
        if (lowered(old) == lowered(env.ownIdentifier))
            continue;
        if (auto command = env.resetCommand ? env.resetCommand(old) : std::nullopt)
            resets.emplace_back(old, std::move(*command));
    }
    if (resets.empty())
        return;
    // The commands and `record` are copied into the job, but env is held by reference and must
    // outlive it.
    env.inBackground([resets, &env, record] {
        for (const auto& [old, command] : resets)
            clearPermissions(old, command, env, record);
    });
    // The settings application shows the old entries until it reads them again; it is asked to
    // quit only when a reset was actually started.
    quitSystemSettings(env, record);
}

void carryOverDefaults(const std::string& old, Environment& env)
{
    if (!env.preferencesOf)
        return;
    const std::unique_ptr<Preferences> previous = env.preferencesOf(old);
    if (!previous)
        return;
    for (const std::string& key : previous->keys()) {
        // A value already set under the current identifier wins over the old one.
        if (env.own.value(key))
            continue;
        if (auto value = previous->value(key))
            env.own.setValue(key, *value);
    }
}

void clearPermissions(const std::string& old, const StaleEntryReset& command, Environment& env, const Record& record)
{
    const CommandResult result = env.tools.run(command.executable, command.arguments);
    if (!result.started) {
        record("legacy-permissions", {{"identifier", old}, {"outcome", "failed"}, {"error", result.error}});
        return;
    }
    // Output that is not UTF-8 counts as empty.
    const std::string output = text::validUtf8(result.output) == result.output ? trimmed(result.output) : std::string();
    std::string outcome;
    // The exit status decides first; the output is searched only after a non-zero exit.
    if (result.exitStatus == 0)
        outcome = "cleared";
    else if (output.find("-10814") != std::string::npos)
        outcome = "old copy not found; its rows stay for the person to remove";
    else
        outcome = "failed";
    record("legacy-permissions",
           {{"identifier", old}, {"outcome", outcome}, {"status", std::to_string(result.exitStatus)}});
}

void quitSystemSettings(Environment& env, const Record& record)
{
    if (!env.workspace || !env.settingsApplicationID)
        return;
    const auto running = env.workspace->runningApplications(*env.settingsApplicationID);
    if (running.empty())
        return;
    for (const RunningApp& app : running)
        env.workspace->terminate(app.pid);
    record("legacy-system-settings", {{"outcome", "quit, so it reads the new identifier when it opens"}});
}

} // namespace panefit::legacyIdentity
