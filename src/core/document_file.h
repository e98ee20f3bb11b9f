#pragma once

// One JSON document in the data folder as both stores keep it: read leniently, copied aside when
// it needed repair, and replaced whole and atomically. A document that could not be read, or was
// damaged and could not be copied, is never replaced during that run, so the user's file outlives
// a bad one. The store decodes and encodes its own value; this is the file work around it.

#include "core/file_io.h"
#include "core/store_problem.h"
#include "platform/time/clock.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace panefit {

class DocumentFile {
public:
    // What reading the file gave, before the store decodes it.
    struct Contents {
        // The parsed document; nothing when there is no file or nothing readable in it.
        std::optional<nlohmann::json> json;
        // The file could not be read, holds no JSON, or needed its text repaired (bytes that are
        // not UTF-8 are replaced, so one stray byte never costs the whole document).
        bool damaged = false;
        // Why the file could not be read, when it could not.
        std::string error;
        // The file is larger than a document may be, and none of it was read.
        bool tooLarge = false;
    };

    // The largest document read. Panefit's own documents stay far below it (hundreds of layouts
    // take a few hundred KiB); a larger file is damaged, and reading it whole would cost its size
    // several times over in memory before the program could start.
    static constexpr std::uintmax_t sizeLimit = 16 * 1024 * 1024;

    // `clock` and `timeZone` (an IANA id, empty for the system's) stamp copies set aside. Keeps a
    // reference to the clock.
    DocumentFile(std::filesystem::path url, Clock& clock, std::string timeZone);

    const std::filesystem::path& url() const { return m_url; }
    Clock& clock() const { return *m_clock; }

    // A missing file (or a path through a file) gives no JSON and no damage.
    Contents read() const;
    // Ends a load; the store marks `contents` damaged when its own decoding needed repairs. With
    // `keepCopy`, a damaged file is copied aside (one too large is moved aside, not copied) and
    // the problem returned for the user. From here
    // on the file may be replaced only when it was sound or a copy of it exists. Also clears the
    // folder of temporary files that interrupted writes left behind.
    std::optional<StoreProblem> finishLoad(const Contents& contents, bool keepCopy);

    // Why the file must not be replaced now; nothing when it may be.
    std::optional<FileError> refusal() const;
    // Creates the folder and replaces the document with `text` (a final line break added). A
    // text over sizeLimit is refused and the file left as it is: the next start could not read it.
    std::optional<FileError> replace(std::string text, const fileIO::BeforeReplace& beforeReplace);

private:
    std::filesystem::path m_url;
    Clock* m_clock;
    std::string m_timeZone;
    // Why the file on disk must not be replaced; empty while saving is fine.
    std::string m_protectedBecause;
};

} // namespace panefit
