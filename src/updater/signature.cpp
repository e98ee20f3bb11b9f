/*
 * Checks Ed25519 signatures with functions looked up in libcrypto at run time. verifyFile()
 * decodes the signature and the key, maps the file, and hands all three to one verify call;
 * decodeBase64() needs the same library for its decoding. crypto() loads it once per process and
 * both functions share the result. Every failure, a missing library included, comes out as false,
 * so a caller cannot tell a bad signature from a file that could not be read.
 */
#include "updater/signature.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <type_traits>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panefit::signature {

namespace {

// libcrypto is loaded the first time a signature is checked, not linked: linked, its relocations
// alone keep about 1.5 MiB resident in a program that checks a signature once per update.
struct Crypto {
    // dlsym() knows no types: each field takes its type from the OpenSSL header, and the name
    // bound to it in crypto() must match by hand.
    decltype(&EVP_DecodeBlock) decodeBlock = nullptr;
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) keyFree = nullptr;
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;
};

// Nothing when the library or one of its functions is missing: then nothing verifies.
const Crypto* crypto()
{
    // A static local is initialised once even when threads meet here, which matters because
    // signatures are checked on a worker thread. A failed load is remembered too and is not tried
    // again in this process.
    static const std::optional<Crypto> loaded = []() -> std::optional<Crypto> {
        void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        Crypto c;
        bool complete = true;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            complete = complete && function;
        };
        bind(c.decodeBlock, "EVP_DecodeBlock");
        bind(c.newRawPublicKey, "EVP_PKEY_new_raw_public_key");
        bind(c.keyFree, "EVP_PKEY_free");
        bind(c.contextNew, "EVP_MD_CTX_new");
        bind(c.contextFree, "EVP_MD_CTX_free");
        bind(c.verifyInit, "EVP_DigestVerifyInit");
        bind(c.verify, "EVP_DigestVerify");
        if (!complete)
            return std::nullopt;
        return c; // the library stays loaded for the rest of the process
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace

bool decodeBase64(std::string_view text, std::string& out)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    // EVP_DecodeBlock tolerates white space around the text, so strictness has to come from this
    // loop. '=' may stand last, or second to last if the last is '=' too: "QQ==" passes, "QQ=A"
    // does not.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                              c == '/';
        const bool padding = c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text.back() == '=');
        if (!alphabet && !padding)
            return false;
    }
    const Crypto* c = crypto();
    if (!c)
        return false;
    // Four characters give three bytes. "QUI=" decodes to 'A', 'B' and a zero, and one padding
    // sign cuts the length from 3 to 2.
    std::string decoded(text.size() / 4 * 3, '\0');
    const int n = c->decodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t length = static_cast<std::size_t>(n);
    if (text.back() == '=')
        --length;
    if (text[text.size() - 2] == '=')
        --length;
    decoded.resize(length);
    // Set only on success; on failure the caller's string keeps its old value.
    out = std::move(decoded);
    return true;
}

namespace {

// Owns the descriptor and the mapping through every return of verifyFile(). MAP_FAILED, not null,
// marks "nothing mapped", as that is what mmap() returns on failure.
struct Mapping {
    int fd = -1;
    void* data = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping()
    {
        if (data != MAP_FAILED)
            ::munmap(data, size);
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool verifyFile(const std::filesystem::path& file, std::string_view signatureBase64, std::string_view publicKeyBase64,
                std::uint64_t maximumBytes)
{
    // A 64-byte signature is 88 characters of base64 (66 bytes less two for padding), a 32-byte
    // key 44 (33 less one).
    std::string signatureBytes;
    std::string key;
    if (!decodeBase64(signatureBase64, signatureBytes) || signatureBytes.size() != 64 ||
        !decodeBase64(publicKeyBase64, key) || key.size() != 32)
        return false;

    Mapping map;
    map.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    // The size is taken from the open descriptor, so it belongs to the file that is mapped. An
    // empty file is refused here because mmap() does not accept a length of zero.
    if (map.fd < 0 || ::fstat(map.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > maximumBytes)
        return false;
    map.size = static_cast<std::size_t>(info.st_size);
    map.data = ::mmap(nullptr, map.size, PROT_READ, MAP_PRIVATE, map.fd, 0);
    if (map.data == MAP_FAILED)
        return false;

    const Crypto* c = crypto();
    if (!c)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(c->keyFree)> pkey(
        c->newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()),
        c->keyFree);
    std::unique_ptr<EVP_MD_CTX, decltype(c->contextFree)> context(c->contextNew(), c->contextFree);
    // No digest is named, because Ed25519 does its own hashing and OpenSSL expects null here.
    if (!pkey || !context || c->verifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means valid: 0 is a mismatch and a negative value an error, so the result must not be
    // used as a plain truth value.
    return c->verify(context.get(), reinterpret_cast<const unsigned char*>(signatureBytes.data()), signatureBytes.size(),
                     static_cast<const unsigned char*>(map.data), map.size) == 1;
}

} // namespace panefit::signature
