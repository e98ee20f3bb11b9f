#pragma once

// Splitting a log into its lines, shared by the activity log and the diagnostics recorder.

#include <string_view>
#include <vector>

namespace panefit::logLines {

// The runs of bytes between "\n" bytes, empty runs left out; a last line without a line break is
// still a line. Works on bytes: a line that is not valid UTF-8 costs only itself.
std::vector<std::string_view> split(std::string_view bytes);
// As split(), and a run of NUL bytes also ends a line and is no part of one: a crash or a disk
// fault leaves such holes where lines were being written.
std::vector<std::string_view> splitText(std::string_view bytes);

} // namespace panefit::logLines
