#include "updater/signature.h"

#include <openssl/evp.h>

#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panefit::signature {

bool decodeBase64(std::string_view text, std::string& out)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                              c == '/';
        const bool padding = c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text.back() == '=');
        if (!alphabet && !padding)
            return false;
    }
    std::string decoded(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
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
    out = std::move(decoded);
    return true;
}

namespace {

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
    std::string signatureBytes;
    std::string key;
    if (!decodeBase64(signatureBase64, signatureBytes) || signatureBytes.size() != 64 ||
        !decodeBase64(publicKeyBase64, key) || key.size() != 32)
        return false;

    Mapping map;
    map.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    if (map.fd < 0 || ::fstat(map.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > maximumBytes)
        return false;
    map.size = static_cast<std::size_t>(info.st_size);
    map.data = ::mmap(nullptr, map.size, PROT_READ, MAP_PRIVATE, map.fd, 0);
    if (map.data == MAP_FAILED)
        return false;

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                    key.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signatureBytes.data()),
                            signatureBytes.size(), static_cast<const unsigned char*>(map.data), map.size) == 1;
}

} // namespace panefit::signature
