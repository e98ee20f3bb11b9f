/*
 * Loads and saves the layout list through m_file. Both loads decode with read() and hand the
 * outcome to finishLoad(), and save() asks refusal() first, so a save depends on how the last load
 * ended.
 */
#include "core/layout_store.h"

namespace panefit {

LayoutStore::LayoutStore(const std::filesystem::path& directory, Clock& clock, std::string timeZone,
                         UuidSource newID)
    : m_file(directory / "layouts.json", clock, std::move(timeZone)), m_newID(std::move(newID))
{
}

LayoutStore::Read LayoutStore::read() const
{
    Read r{{}, m_file.read()};
    if (!r.file.json)
        return r;
    DecodeProblems problems;
    auto decoded = decodeLayouts(*r.file.json, Decoder{&problems}, m_file.clock().now(), m_newID);
    if (decoded)
        r.layouts = std::move(decoded->elements);
    // One noted problem is enough: a list that decoded only in part still counts as damaged.
    r.file.damaged = r.file.damaged || !decoded || problems.count > 0;
    return r;
}

std::vector<WindowLayout> LayoutStore::load()
{
    Read r = read();
    m_file.finishLoad(r.file, false);
    return std::move(r.layouts);
}

LayoutsLoad LayoutStore::loadKeepingUnreadable()
{
    Read r = read();
    std::optional<StoreProblem> problem = m_file.finishLoad(r.file, true);
    return {std::move(r.layouts), std::move(problem)};
}

std::optional<FileError> LayoutStore::save(const std::vector<WindowLayout>& layouts)
{
    if (auto refused = m_file.refusal())
        return refused;
    // Encoding finishes before replace() starts, so a failure here leaves the stored file
    // untouched.
    EncodedDocument encoded = encodeLayouts(layouts);
    if (!encoded.ok())
        return FileError{encoded.error};
    return m_file.replace(std::move(encoded.text), beforeReplace);
}

} // namespace panefit
