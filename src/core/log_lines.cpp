/*
 * Cuts a log into views of its lines and compacts the chosen ones inside the same buffer. The
 * views point into that buffer, so they are stale once keepLines() returns.
 */
#include "core/log_lines.h"

#include <cstring>

namespace panefit::logLines {

namespace {

std::vector<std::string_view> splitAt(std::string_view bytes, std::string_view separators)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = bytes.size();
        if (end > start)
            lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

std::vector<std::string_view> split(std::string_view bytes) { return splitAt(bytes, "\n"); }

std::vector<std::string_view> splitText(std::string_view bytes)
{
    // The explicit length keeps the NUL in the set; a plain literal would stop before it.
    return splitAt(bytes, std::string_view("\n\0", 2));
}

std::size_t keepLines(std::string& bytes, const std::vector<std::string_view>& lines,
                      const std::function<bool(std::string_view)>& keep)
{
    std::size_t end = 0;
    std::size_t dropped = 0;
    for (std::string_view line : lines) {
        if (!keep(line)) {
            ++dropped;
            continue;
        }
        // Source and target may overlap. The write position never passes the line being read:
        // "a\n\nb" moves b from 3 to 2 and ends as "a\nb\n".
        std::memmove(bytes.data() + end, line.data(), line.size());
        end += line.size();
        // Only the last line can end where the bytes end: it lacks its line break.
        if (end == bytes.size())
            break;
        bytes[end++] = '\n';
    }
    bytes.resize(end);
    if (!bytes.empty() && bytes.back() != '\n')
        bytes.push_back('\n');
    return dropped;
}

} // namespace panefit::logLines
