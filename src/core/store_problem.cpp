#include "core/store_problem.h"

#include "core/local_time_stamp.h"

namespace panefit {

StoreProblem StoreProblem::keep(const std::filesystem::path& document, WallTime now, const std::string& timeZone,
                                const fileIO::BeforeReplace& beforeCopyPlaced)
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
        if (!fileIO::copyFile(document, copy, beforeCopyPlaced))
            problem.kept = copy;
        // Another copy may have taken the name between the look and the copy.
        else if (std::filesystem::exists(std::filesystem::symlink_status(copy, ec)))
            continue;
        return problem;
    }
    return problem;
}

} // namespace panefit
