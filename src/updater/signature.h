#pragma once

// Ed25519 signatures of update archives. OpenSSL 3.0 verifies Ed25519 only in one call over the
// whole message, so the archive is mapped into memory, after its size has been checked.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace panefit::signature {

// Whether `signatureBase64` is a valid Ed25519 signature of the file's bytes under
// `publicKeyBase64` (a raw 32-byte key). False for a file larger than `maximumBytes`, a key or a
// signature of the wrong length or not in base64, and every read error.
bool verifyFile(const std::filesystem::path& file, std::string_view signatureBase64, std::string_view publicKeyBase64,
                std::uint64_t maximumBytes);

// Strict base64 (standard alphabet, padding required); false on anything else.
bool decodeBase64(std::string_view text, std::string& out);

} // namespace panefit::signature
