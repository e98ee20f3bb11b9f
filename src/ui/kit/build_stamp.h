#pragma once

// The source revision this build was made from, read once from "build-stamp.json" beside the
// program's other data: a JSON object whose "sha", "subject", "committed", "branch" and "built_at"
// are all strings. A missing, unreadable or incomplete file is no error: the revision is then
// "unknown", and nothing is taken from a file that is only partly valid.

#include <filesystem>
#include <string>
#include <vector>

namespace panefit::ui {

// The revision of the first candidate file that exists: its "sha" when the file is a complete
// stamp, else "unknown" (a damaged first file is not skipped in favour of a later one).
std::string stampSha(const std::vector<std::filesystem::path>& candidates);

// Where the stamp is looked for: "Stamp/build-stamp.json" and then "build-stamp.json" in the
// program's data folder (share/panefit beside the program's bin folder).
std::vector<std::filesystem::path> stampCandidates(const std::filesystem::path& programFolder);

// The revision of the running program, read on first use and kept for the life of the process.
const std::string& buildSha();

} // namespace panefit::ui
