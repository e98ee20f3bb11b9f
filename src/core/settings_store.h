#pragma once

// Reads and writes "settings.json" in the data folder. Loading never refuses to start: no file
// gives the defaults; a damaged file gives what could be read and is first copied aside. Saving
// replaces the whole document atomically. A document that could not be read, and of which no
// copy exists, is never overwritten by this store: the user's file outlives a bad run.

#include "core/document_file.h"
#include "core/file_io.h"
#include "core/settings.h"
#include "core/store_problem.h"
#include "platform/time/clock.h"

#include <filesystem>
#include <optional>
#include <string>

namespace panefit {

struct SettingsLoad {
    Settings settings;
    // Set when the file was damaged or could not be read.
    std::optional<StoreProblem> problem;
};

class SettingsStore {
public:
    // `clock` stamps copies set aside; `timeZone` (an IANA id, empty for the system's) is the
    // zone of that stamp. The store keeps a reference to the clock.
    SettingsStore(std::filesystem::path directory, Clock& clock, std::string timeZone = {});

    // The data folder: ${XDG_DATA_HOME:-$HOME/.local/share}/Panefit, from the environment as it
    // is now. Not created here; the first save creates it.
    static std::filesystem::path defaultDirectory();

    const std::filesystem::path& directory() const { return m_directory; }
    // directory / "settings.json".
    const std::filesystem::path& url() const { return m_file.url(); }

    // The document, or the defaults; problems are not reported and nothing is copied.
    Settings load();
    // As load, and copies the file aside when it was damaged or could not be read.
    SettingsLoad loadKeepingUnreadable();
    // Writes the whole document. Fails (and writes nothing) when the folder cannot be made, a
    // number is not finite, the document is larger than a load reads, the write fails, or the
    // last load found the file damaged or unreadable and could not keep a copy of it.
    std::optional<FileError> save(const Settings& settings);

    // Called between writing the new document and putting it in place; returning false stops
    // the save there, as a crash would. For tests.
    fileIO::BeforeReplace beforeReplace;

private:
    struct Read {
        Settings settings;
        DocumentFile::Contents file;
    };
    Read read() const;

    std::filesystem::path m_directory;
    DocumentFile m_file;
};

} // namespace panefit
