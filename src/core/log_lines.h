#pragma once

// Splitting a log into its lines, shared by the activity log and the diagnostics recorder.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace panefit::logLines {

// The runs of bytes between "\n" bytes, empty runs left out; a last line without a line break is
// still a line. Works on bytes: a line that is not valid UTF-8 costs only itself.
std::vector<std::string_view> split(std::string_view bytes);
// As split(), and a run of NUL bytes also ends a line and is no part of one: a crash or a disk
// fault leaves such holes where lines were being written.
std::vector<std::string_view> splitText(std::string_view bytes);

// Keeps the `lines` of `bytes` (as split() or splitText() found them there) for which `keep`
// holds, in order, each followed by one line break, and nothing else; returns how many went. The
// kept lines move forward in place: a second copy of a log would double what a prune costs.
std::size_t keepLines(std::string& bytes, const std::vector<std::string_view>& lines,
                      const std::function<bool(std::string_view)>& keep);

} // namespace panefit::logLines
