#pragma once

// Reads and writes "layouts.json" in the data folder: the user's layouts in the order the
// application model keeps them. Reading is lenient (an unreadable layout or value is skipped or
// defaulted, and the file copied aside first); saving replaces the whole list atomically. A
// document that could not be read, and of which no copy exists, is never overwritten by this
// store.

#include "core/document_file.h"
#include "core/file_io.h"
#include "core/store_problem.h"
#include "engine/window_layout.h"
#include "platform/time/clock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

struct LayoutsLoad {
    std::vector<WindowLayout> layouts;
    // Set when the file was damaged or could not be read.
    std::optional<StoreProblem> problem;
};

class LayoutStore {
public:
    // `clock` gives the creation date of layouts stored without one and stamps copies set aside;
    // `timeZone` (an IANA id, empty for the system's) is the zone of that stamp. The store keeps
    // a reference to the clock.
    LayoutStore(const std::filesystem::path& directory, Clock& clock, std::string timeZone = {},
                UuidSource newID = Uuid::random);

    // directory / "layouts.json".
    const std::filesystem::path& url() const { return m_file.url(); }

    // The readable layouts, or an empty list; problems are not reported and nothing is copied.
    std::vector<WindowLayout> load();
    // As load, and copies the file aside when it was damaged or could not be read.
    LayoutsLoad loadKeepingUnreadable();
    // Writes the whole list. Fails (and writes nothing) when the folder cannot be made, a number
    // is not finite, the document is larger than a load reads, the write fails, or the last load
    // found the file damaged or unreadable and could not keep a copy of it.
    std::optional<FileError> save(const std::vector<WindowLayout>& layouts);

    // Called between writing the new document and putting it in place; returning false stops
    // the save there, as a crash would. For tests.
    fileIO::BeforeReplace beforeReplace;

private:
    struct Read {
        std::vector<WindowLayout> layouts;
        DocumentFile::Contents file;
    };
    Read read() const;

    DocumentFile m_file;
    UuidSource m_newID;
};

} // namespace panefit
