#pragma once

// Update archives and signatures made by the tests themselves: an Ed25519 key generated per
// test, .tar.xz archives with any kind of entry (the unsafe ones included), and feeds that offer
// them.

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace panefit::test {

class SigningKey {
public:
    SigningKey();
    // The raw 32-byte public key in base64, as the engine takes it.
    std::string publicKey() const;
    // The Ed25519 signature of `data` in base64.
    std::string sign(std::string_view data) const;

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

std::string base64(std::string_view bytes);

struct ArchiveEntry {
    enum class Type { file, folder, symlink, hardlink, fifo };
    std::string path;
    Type type = Type::file;
    std::string content;
    int mode = 0644;
    std::string target; // of links
};

std::string makeTarXz(const std::vector<ArchiveEntry>& entries);

// The bytes of a program that runs here and answers the version query as Panefit does.
std::string answeringProgram();

// The same program marked as made for another processor than this computer's.
std::string forAnotherProcessor(std::string program);

// The tree of a Panefit version in one top folder: bin/panefit (`program`), share/panefit/info.json
// naming `version` and `build`.
std::vector<ArchiveEntry> versionTree(const std::string& top, const std::string& version, const std::string& build,
                                      const std::string& program = answeringProgram());

struct FeedEntry {
    std::string version;      // build
    std::string shortVersion; // shown
    std::string archiveURL;
    std::size_t length = 0;
    std::string signature;
    std::string notesURL;
    std::string minimumSystemVersion;
};

std::string feed(const std::vector<FeedEntry>& items);

} // namespace panefit::test
