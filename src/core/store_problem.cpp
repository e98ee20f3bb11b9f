#include "core/store_problem.h"

#include "core/local_time_stamp.h"

namespace panefit {

namespace {

// Puts the document under the first free copy name, through `place` (a copy or a move).
StoreProblem keepAs(const std::filesystem::path& document, WallTime now, const std::string& timeZone,
                    const std::function<std::optional<FileError>(const std::filesystem::path&)>& place)
{
    StoreProblem problem;
    problem.file = document.filename().string();
    const std::string base = problem.file + ".unreadable-" + localTimeStamp(now, timeZone);
    // A copy under the stamp's name is trusted only when it holds the document as it is now: one
    // left by an earlier run may be cut short, or be of an earlier state of the document. Then
    // the copy goes under the next free name ("-2", "-3", ...).
    for (int n = 1; n <= 100; ++n) {
        const std::filesystem::path copy = document.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(copy, ec);
        if (std::filesystem::exists(status)) {
            if (std::filesystem::is_regular_file(status) && fileIO::sameContents(copy, document)) {
                problem.kept = copy;
                return problem;
            }
            continue;
        }
        const std::optional<FileError> failed = place(copy);
        if (!failed) {
            problem.kept = copy;
            return problem;
        }
        // Another copy may have taken the name between the look and the copy.
        if (std::filesystem::exists(std::filesystem::symlink_status(copy, ec)))
            continue;
        problem.notKeptBecause = failed->description;
        return problem;
    }
    problem.notKeptBecause = "every name for a copy is taken";
    return problem;
}

} // namespace

StoreProblem StoreProblem::keep(const std::filesystem::path& document, WallTime now, const std::string& timeZone,
                                const fileIO::BeforeReplace& beforeCopyPlaced)
{
    return keepAs(document, now, timeZone, [&](const std::filesystem::path& copy) {
        return fileIO::copyFile(document, copy, beforeCopyPlaced);
    });
}

StoreProblem StoreProblem::setAside(const std::filesystem::path& document, WallTime now, const std::string& timeZone)
{
    return keepAs(document, now, timeZone,
                  [&](const std::filesystem::path& copy) { return fileIO::moveAside(document, copy); });
}

} // namespace panefit
