#include "core/log_lines.h"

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
    return splitAt(bytes, std::string_view("\n\0", 2));
}

} // namespace panefit::logLines
