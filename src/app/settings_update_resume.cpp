#include "app/settings_update_resume.h"

#include "core/file_io.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panefit::settingsUpdateResume {

namespace {

// The receipt's date is seconds since 1 January 2001 UTC, with fraction.
constexpr double referenceEpoch = 978307200.0;

double secondsSinceReference(Time time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceEpoch;
}

// At most `limit` bytes of a regular file, read without blocking and without following a link;
// nothing for anything else.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> out;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes(limit, '\0');
        std::size_t got = 0;
        bool failed = false;
        while (got < limit) {
            const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (!failed) {
            bytes.resize(got);
            out = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

} // namespace

std::optional<std::string> remember(const std::filesystem::path& file, bool settingsVisible, const std::string& pane,
                                    Time now)
{
    std::error_code ignored;
    // Removes a link at the path itself, so the write below never goes through one.
    std::filesystem::remove(file, ignored);
    if (!settingsVisible)
        return std::nullopt;
    if (auto error = fileIO::createFolders(file.parent_path()))
        return error->description;
    const nlohmann::json receipt = {{"pane", pane}, {"writtenAt", secondsSinceReference(now)}};
    if (auto error = fileIO::writeAtomically(file, receipt.dump()))
        return error->description;
    return std::nullopt;
}

std::optional<Receipt> consume(const std::filesystem::path& file, Time now)
{
    // A read of up to the limit tells a file of the limit or more (never a receipt) from a smaller one.
    const auto bytes = readSmallFile(file, maximumBytes);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (!bytes || bytes->size() >= maximumBytes)
        return std::nullopt;
    const auto document = nlohmann::json::parse(*bytes, nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    const auto pane = document.find("pane");
    const auto writtenAt = document.find("writtenAt");
    if (pane == document.end() || !pane->is_string() || writtenAt == document.end() || !writtenAt->is_number())
        return std::nullopt;
    const double written = writtenAt->get<double>();
    const double age = secondsSinceReference(now) - written;
    const std::string name = pane->get<std::string>();
    if (!std::isfinite(age) || age < 0 || age >= static_cast<double>(freshFor.count()) || name.empty())
        return std::nullopt;
    const auto since = std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(written + referenceEpoch));
    return Receipt{name, Time(since)};
}

} // namespace panefit::settingsUpdateResume
