#include "core/settings_store.h"

#include "engine/text.h"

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
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// Parses JSON text; text that is not valid UTF-8 is read with the bad bytes replaced, which
// counts as a repair, so one stray byte never costs the whole document.
std::optional<nlohmann::json> parseRepairing(const std::string& bytes, bool& repaired)
{
    auto j = nlohmann::json::parse(bytes, nullptr, false);
    if (!j.is_discarded())
        return j;
    std::string valid = text::validUtf8(bytes);
    if (valid == bytes)
        return std::nullopt;
    j = nlohmann::json::parse(valid, nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    repaired = true;
    return j;
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path directory, Clock& clock, std::string timeZone)
    : m_directory(std::move(directory)), m_clock(&clock), m_timeZone(std::move(timeZone))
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
    Read r;
    FileRead file = fileIO::readAll(url());
    if (file.status == FileRead::Status::missing)
        return r;
    if (file.status == FileRead::Status::failed) {
        r.problem = true;
        r.error = file.error;
        return r;
    }
    bool repaired = false;
    auto j = parseRepairing(file.bytes, repaired);
    if (!j) {
        r.problem = true;
        return r;
    }
    DecodeProblems problems;
    auto settings = Settings::fromJson(*j, Decoder{&problems});
    if (!settings) {
        r.problem = true;
        return r;
    }
    r.settings = std::move(*settings);
    r.problem = repaired || problems.count > 0;
    return r;
}

void SettingsStore::protectUnlessKept(const Read& r, const std::optional<StoreProblem>& problem)
{
    m_protectedBecause.clear();
    if (!r.problem || (problem && problem->kept))
        return;
    m_protectedBecause = r.error.empty()
        ? "settings.json is damaged and no copy of it could be kept, so it is left as it is."
        : "settings.json could not be read (" + r.error + "), so it is left as it is.";
}

Settings SettingsStore::load()
{
    Read r = read();
    protectUnlessKept(r, std::nullopt);
    return std::move(r.settings);
}

SettingsLoad SettingsStore::loadKeepingUnreadable()
{
    Read r = read();
    SettingsLoad result;
    if (r.problem)
        result.problem = StoreProblem::keep(url(), m_clock->now(), m_timeZone);
    protectUnlessKept(r, result.problem);
    result.settings = std::move(r.settings);
    return result;
}

std::optional<FileError> SettingsStore::save(const Settings& settings)
{
    if (!m_protectedBecause.empty())
        return FileError{m_protectedBecause};
    if (auto problem = settings.encodingProblem())
        return FileError{*problem};
    if (auto error = fileIO::createFolders(m_directory))
        return error;
    std::string bytes = settings.toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    bytes.push_back('\n');
    return fileIO::writeAtomically(url(), bytes, beforeReplace);
}

} // namespace panefit
