/*
 * Makes in memory what the update tests serve and unpack: Ed25519 keys and signatures with
 * OpenSSL, .tar.xz archives with libarchive, program bytes, version trees and feeds. versionTree
 * gives the entries that makeTarXz packs, a SigningKey signs the packed bytes, and feed writes
 * their length and signature into an item. The steps pass plain strings and entry lists, so a test
 * can change one between two steps and leave the others right.
 */
#include "update_archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <elf.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace panefit::test {

// The deleter goes in with the pointer, so the key is freed with its owner. Key generation returns
// null when it fails.
SigningKey::SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
{
    if (!m_key)
        throw std::runtime_error("no Ed25519 key");
}

std::string base64(std::string_view bytes)
{
    // Four characters for each started group of three bytes, and one more for the zero that
    // EVP_EncodeBlock writes at the end. For 32 bytes that is 4 * 11 + 1 = 45.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned count leaves out the closing zero, so the resize drops it: 44 characters remain
    // of the 45.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string SigningKey::publicKey() const
{
    unsigned char raw[32];
    // Goes in as the room in the buffer and comes out as the number of bytes written.
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(m_key.get(), raw, &length);
    return base64(std::string_view(reinterpret_cast<const char*>(raw), length));
}

std::string SigningKey::sign(std::string_view data) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    // Ed25519 does its own hashing, so no digest is named, and OpenSSL signs for it in one call
    // instead of by update and final.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
        throw std::runtime_error("signing failed");
    return base64(std::string_view(reinterpret_cast<const char*>(signature), length));
}

namespace {

// The write callback of libarchive. It returns how many bytes it took, and a smaller number than
// `size` would mean that the rest is still to be written.
la_ssize_t append(struct archive*, void* out, const void* data, size_t size)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

} // namespace

std::string makeTarXz(const std::vector<ArchiveEntry>& entries)
{
    std::string out;
    archive* a = archive_write_new();
    archive_write_add_filter_xz(a);
    archive_write_set_format_pax_restricted(a);
    // Writes the last block at its own size. Otherwise libarchive may pad it with zeros behind the
    // xz stream.
    archive_write_set_bytes_in_last_block(a, 1);
    // `out` grows through `append` from here on and is complete after archive_write_close.
    archive_write_open(a, &out, nullptr, append, nullptr);
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        // The path goes in as given, with ".." steps and leading slashes, which the tests of
        // unsafe archives need.
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
        switch (e.type) {
        case ArchiveEntry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // A tar header holds the size, so it has to be set before the header is written.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
            break;
        case ArchiveEntry::Type::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveEntry::Type::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.c_str());
            break;
        case ArchiveEntry::Type::hardlink:
            // In a tar file a hard link is an entry with a link name and no data of its own, so no
            // size is set.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.target.c_str());
            break;
        case ArchiveEntry::Type::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        archive_write_header(a, entry);
        // Data follows the header for files with content. Content given for another type is
        // ignored.
        if (e.type == ArchiveEntry::Type::file && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Writes the end of the archive and flushes the xz filter, so it has to come before `out` is
    // returned.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

std::string answeringProgram()
{
    std::ifstream in(ANSWERING_PROGRAM, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so this one check covers both cases.
    if (bytes.empty())
        throw std::runtime_error("no program at " ANSWERING_PROGRAM);
    return bytes;
}

std::string forAnotherProcessor(std::string program)
{
    // e_machine, two bytes after the 16 of e_ident and the two of e_type, in the file's byte
    // order: little-endian on every computer these tests run on.
    constexpr std::size_t at = 18;
    // The casts keep a byte above 0x7f from being sign-extended: AArch64 is 183, stored as 0xb7
    // 0x00. at() throws for a program of less than 20 bytes.
    const unsigned machine = static_cast<unsigned char>(program.at(at)) | static_cast<unsigned char>(program.at(at + 1)) << 8;
    // x86-64 (62) becomes AArch64 and anything else becomes x86-64, so the result differs from the
    // input in each case.
    const unsigned other = machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    program[at] = static_cast<char>(other & 0xff);
    program[at + 1] = static_cast<char>(other >> 8);
    return program;
}

std::vector<ArchiveEntry> versionTree(const std::string& top, const std::string& version, const std::string& build,
                                      const std::string& program)
{
    using T = ArchiveEntry::Type;
    // Six entries, with folders before what lies in them. `build` and `version` go into the JSON
    // unescaped, so they must not hold quotes or backslashes.
    return {
        {top + "/", T::folder, {}, 0755, {}},
        {top + "/bin/", T::folder, {}, 0755, {}},
        {top + "/bin/panefit", T::file, program, 0755, {}},
        {top + "/share/", T::folder, {}, 0755, {}},
        {top + "/share/panefit/", T::folder, {}, 0755, {}},
        {top + "/share/panefit/info.json", T::file,
         "{\"build\": \"" + build + "\", \"version\": \"" + version + "\"}\n", 0644, {}},
    };
}

// Joins the fields into the XML as they are, without escaping, so they must not hold characters
// such as & or <. Base64 signatures contain none of these.
std::string feed(const std::vector<FeedEntry>& items)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:sparkle=\"https://panefit.invalid/xml-namespaces/update\">\n"
                      "<channel><title>Panefit</title>\n";
    for (const FeedEntry& item : items) {
        xml += "<item><title>Version " + item.shortVersion + "</title>\n";
        xml += "<pubDate>Sat, 12 Dec 2026 10:00:00 +0000</pubDate>\n";
        xml += "<sparkle:version>" + item.version + "</sparkle:version>\n";
        xml += "<sparkle:shortVersionString>" + item.shortVersion + "</sparkle:shortVersionString>\n";
        // An empty field leaves its element out instead of writing an empty one. The same goes for
        // the minimum system version.
        if (!item.notesURL.empty())
            xml += "<sparkle:releaseNotesLink>" + item.notesURL + "</sparkle:releaseNotesLink>\n";
        if (!item.minimumSystemVersion.empty())
            xml += "<sparkle:minimumSystemVersion>" + item.minimumSystemVersion + "</sparkle:minimumSystemVersion>\n";
        xml += "<enclosure url=\"" + item.archiveURL + "\" length=\"" + std::to_string(item.length) +
               "\" type=\"application/x-xz\" sparkle:edSignature=\"" + item.signature + "\"/>\n";
        xml += "</item>\n";
    }
    xml += "</channel></rss>\n";
    return xml;
}

} // namespace panefit::test
