/*
 * Loads a JSON document, decides whether the file on disk may be overwritten, and replaces it. A
 * load is read(), then the store's own decoding, then finishLoad(), which leaves its verdict in
 * m_protectedBecause. replace() does not look at that verdict, so a caller asks refusal() first.
 */
#include "core/document_file.h"

#include "engine/text.h"

#include <utility>

namespace panefit {

namespace {

// "17 MiB", rounded up: a size just over a limit never reads as the limit itself.
std::string mebibytes(std::uintmax_t bytes)
{
    constexpr std::uintmax_t mebibyte = 1024 * 1024;
    // With a limit of 16 MiB, one byte more gives (16777217 + 1048575) / 1048576 = 17, while the
    // limit itself gives 16.
    return std::to_string((bytes + mebibyte - 1) / mebibyte) + " MiB";
}

// The text "null" is valid JSON and gives a value holding null, not an empty optional.
std::optional<nlohmann::json> parse(const std::string& text)
{
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

} // namespace

DocumentFile::DocumentFile(std::filesystem::path url, Clock& clock, std::string timeZone)
    : m_url(std::move(url)), m_clock(&clock), m_timeZone(std::move(timeZone))
{
}

DocumentFile::Contents DocumentFile::read() const
{
    Contents contents;
    FileRead file = fileIO::readAll(m_url, sizeLimit);
    if (file.status == FileRead::Status::missing)
        return contents;
    if (file.status == FileRead::Status::tooLarge) {
        contents.damaged = true;
        contents.tooLarge = true;
        return contents;
    }
    if (file.status == FileRead::Status::failed) {
        contents.damaged = true;
        contents.error = file.error;
        return contents;
    }
    contents.json = parse(file.bytes);
    if (contents.json)
        return contents;
    // Set before the repair is tried, so a document saved by it still counts as damaged and
    // finishLoad() can keep the original bytes. If validUtf8() changed nothing, the fault is in
    // the syntax and a second parse would fail the same way.
    contents.damaged = true;
    std::string valid = text::validUtf8(file.bytes);
    if (valid != file.bytes)
        contents.json = parse(valid);
    return contents;
}

std::optional<StoreProblem> DocumentFile::finishLoad(const Contents& contents, bool keepCopy)
{
    // Temporary files of saves that a crash cut short go first; those of a process that still
    // runs (this one's recorder thread among them) stay.
    fileIO::removeAbandonedTemporaries(m_url.parent_path());
    std::optional<StoreProblem> problem;
    if (contents.damaged && keepCopy) {
        problem = contents.tooLarge ? StoreProblem::setAside(m_url, m_clock->now(), m_timeZone)
                                    : StoreProblem::keep(m_url, m_clock->now(), m_timeZone);
        if (!problem->kept && !contents.error.empty())
            problem->notKeptBecause = "it could not be read (" + contents.error + ")";
    }

    // Cleared first, so a later sound load lifts the protection. Damage with `keepCopy` off leaves
    // no problem to report but still protects the file.
    m_protectedBecause.clear();
    if (!contents.damaged || (problem && problem->kept))
        return problem;
    const std::string name = m_url.filename().string();
    m_protectedBecause = contents.error.empty()
        ? name + " is damaged and no copy of it could be kept, so it is left as it is."
        : name + " could not be read (" + contents.error + "), so it is left as it is.";
    return problem;
}

std::optional<FileError> DocumentFile::refusal() const
{
    if (m_protectedBecause.empty())
        return std::nullopt;
    return FileError{m_protectedBecause};
}

std::optional<FileError> DocumentFile::replace(std::string text, const fileIO::BeforeReplace& beforeReplace)
{
    // The added line break counts toward the limit: a text of exactly 16777216 bytes without one
    // is refused.
    if (text.empty() || text.back() != '\n')
        text.push_back('\n');
    // A document the next start would refuse to read must not take the place of one it can.
    if (text.size() > sizeLimit)
        return FileError{m_url.filename().string() + " would be " + mebibytes(text.size()) + ", more than the " +
                         mebibytes(sizeLimit) + " Panefit reads back, so the last saved copy is kept."};
    if (auto error = fileIO::createFolders(m_url.parent_path()))
        return error;
    return fileIO::writeAtomically(m_url, text, beforeReplace);
}

} // namespace panefit
