#include "core/store_problem.h"

#include "core/file_io.h"
#include "core/local_time_stamp.h"

namespace panefit {

StoreProblem StoreProblem::keep(const std::filesystem::path& document, WallTime now, const std::string& timeZone)
{
    StoreProblem problem;
    problem.file = document.filename().string();
    const std::filesystem::path copy =
        document.parent_path() / (problem.file + ".unreadable-" + localTimeStamp(now, timeZone));
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) {
        problem.kept = copy;
        return problem;
    }
    if (!fileIO::copyFile(document, copy))
        problem.kept = copy;
    return problem;
}

} // namespace panefit
