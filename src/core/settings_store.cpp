/*
 * Maps the document held by m_file to a Settings value and back. Both loads run the same read(),
 * which starts from the defaults and replaces them with what could be decoded, then pass its
 * result to finishLoad. A save asks refusal() first, so the outcome of an earlier load can stop a
 * later write.
 */
#include "core/settings_store.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace panefit {

namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry still gives a return value of 0 but leaves `found` null, so both are
    // tested.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path directory, Clock& clock, std::string timeZone)
    : m_directory(std::move(directory)), m_file(m_directory / "settings.json", clock, std::move(timeZone))
{
}

std::filesystem::path SettingsStore::defaultDirectory()
{
    // Relative values are ignored, as the base directory rules require.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base = dataHome && *dataHome == '/'
        ? std::filesystem::path(dataHome)
        : std::filesystem::path(homeFolder()) / ".local" / "share";
    return base / "Panefit";
}

SettingsStore::Read SettingsStore::read() const
{
    Read r{Settings{}, m_file.read()};
    if (!r.file.json)
        return r;
    DecodeProblems problems;
    auto settings = Settings::fromJson(*r.file.json, Decoder{&problems});
    if (settings)
        r.settings = std::move(*settings);
    // One repaired value is enough: a document with a single bad entry yields usable settings and
    // still counts as damaged.
    r.file.damaged = r.file.damaged || !settings || problems.count > 0;
    return r;
}

Settings SettingsStore::load()
{
    Read r = read();
    m_file.finishLoad(r.file, false);
    return std::move(r.settings);
}

SettingsLoad SettingsStore::loadKeepingUnreadable()
{
    Read r = read();
    std::optional<StoreProblem> problem = m_file.finishLoad(r.file, true);
    return {std::move(r.settings), std::move(problem)};
}

std::optional<FileError> SettingsStore::save(const Settings& settings)
{
    if (auto refused = m_file.refusal())
        return refused;
    if (auto problem = settings.encodingProblem())
        return FileError{*problem};
    // Text that is not valid UTF-8, possible in `preset`, is written with replacement characters;
    // the library's default handler would throw here.
    return m_file.replace(settings.toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                          beforeReplace);
}

} // namespace panefit
