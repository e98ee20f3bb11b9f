#include "core/layout_store.h"

#include "engine/text.h"

namespace panefit {

LayoutStore::LayoutStore(const std::filesystem::path& directory, Clock& clock, std::string timeZone,
                         UuidSource newID)
    : m_url(directory / "layouts.json"), m_clock(&clock), m_timeZone(std::move(timeZone)), m_newID(std::move(newID))
{
}

LayoutStore::Read LayoutStore::read() const
{
    Read r;
    FileRead file = fileIO::readAll(m_url);
    if (file.status == FileRead::Status::missing)
        return r;
    if (file.status == FileRead::Status::failed) {
        r.problem = true;
        r.error = file.error;
        return r;
    }
    const WallTime now = m_clock->now();
    auto decoded = decodeLayouts(file.bytes, now, m_newID);
    if (!decoded) {
        // Text that is not valid UTF-8 is read with the bad bytes replaced, which counts as a
        // repair, so one stray byte never costs every layout.
        std::string valid = text::validUtf8(file.bytes);
        if (valid != file.bytes)
            decoded = decodeLayouts(valid, now, m_newID);
        if (!decoded) {
            r.problem = true;
            return r;
        }
        decoded->problems += 1;
    }
    r.layouts = std::move(decoded->layouts);
    r.problem = decoded->problems > 0;
    return r;
}

void LayoutStore::protectUnlessKept(const Read& r, const std::optional<StoreProblem>& problem)
{
    m_protectedBecause.clear();
    if (!r.problem || (problem && problem->kept))
        return;
    m_protectedBecause = r.error.empty()
        ? "layouts.json is damaged and no copy of it could be kept, so it is left as it is."
        : "layouts.json could not be read (" + r.error + "), so it is left as it is.";
}

std::vector<WindowLayout> LayoutStore::load()
{
    Read r = read();
    protectUnlessKept(r, std::nullopt);
    return std::move(r.layouts);
}

LayoutsLoad LayoutStore::loadKeepingUnreadable()
{
    Read r = read();
    LayoutsLoad result;
    if (r.problem)
        result.problem = StoreProblem::keep(m_url, m_clock->now(), m_timeZone);
    protectUnlessKept(r, result.problem);
    result.layouts = std::move(r.layouts);
    return result;
}

std::optional<FileError> LayoutStore::save(const std::vector<WindowLayout>& layouts)
{
    if (!m_protectedBecause.empty())
        return FileError{m_protectedBecause};
    EncodedDocument encoded = encodeLayouts(layouts);
    if (!encoded.ok())
        return FileError{encoded.error};
    if (auto error = fileIO::createFolders(m_url.parent_path()))
        return error;
    if (encoded.text.empty() || encoded.text.back() != '\n')
        encoded.text.push_back('\n');
    return fileIO::writeAtomically(m_url, encoded.text, beforeReplace);
}

} // namespace panefit
