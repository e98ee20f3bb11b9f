/*
 * Reads the build's revision from a small JSON stamp and answers "unknown" instead of reporting
 * errors. buildSha() turns the program's folder into candidate paths, stampSha() picks the first
 * that is a regular file, and readSha() checks the whole stamp before giving out its sha.
 */
#include "ui/kit/build_stamp.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace panefit::ui {

namespace {

constexpr std::size_t stampSizeCap = 64 * 1024;

std::string readSha(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "unknown";
    // One byte more than the cap, so a file of exactly 65536 bytes passes and one of 65537 shows
    // as too big without being read whole.
    std::string text(stampSizeCap + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > stampSizeCap)
        return "unknown";
    // With exceptions off, malformed JSON gives a discarded value, which is_object() refuses.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object())
        return "unknown";
    for (const char* key : {"sha", "subject", "committed", "branch", "built_at"}) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string())
            return "unknown";
    }
    return j.at("sha").get<std::string>();
}

} // namespace

std::string stampSha(const std::vector<std::filesystem::path>& candidates)
{
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return readSha(candidate);
    }
    return "unknown";
}

std::vector<std::filesystem::path> stampCandidates(const std::filesystem::path& programFolder)
{
    const std::filesystem::path data = (programFolder / ".." / "share" / "panefit").lexically_normal();
    return {data / "Stamp" / "build-stamp.json", data / "build-stamp.json"};
}

const std::string& buildSha()
{
    // Needs the application object first: the value is settled once, so an earlier call keeps
    // "unknown" for good.
    static const std::string sha = [] {
        if (!QCoreApplication::instance())
            return std::string("unknown");
        return stampSha(stampCandidates(QCoreApplication::applicationDirPath().toStdString()));
    }();
    return sha;
}

} // namespace panefit::ui
