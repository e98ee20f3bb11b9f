// Text properties from X, any bytes another program put there, in each encoding the backend
// converts: what comes out is valid UTF-8. UTF-8 input is repaired exactly as the engine repairs
// text (one U+FFFD per ill-formed sequence), valid UTF-8 passes unchanged, and Latin-1 keeps one
// character per byte.

#include "engine/text.h"
#include "fuzz/fuzz_check.h"
#include "platform/x11/x11_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace panefit;

namespace {

bool isValidUtf8(std::string_view s) { return text::validUtf8(s) == s; }

std::size_t codePoints(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string fromUtf8 = x11::textToUtf8(bytes, x11::TextEncoding::utf8);
    FUZZ_CHECK(isValidUtf8(fromUtf8), "UTF8_STRING text is not valid UTF-8");
    FUZZ_CHECK(fromUtf8 == text::validUtf8(bytes), "UTF8_STRING text is repaired unlike the engine repairs it");
    if (isValidUtf8(bytes))
        FUZZ_CHECK(fromUtf8 == bytes, "valid UTF-8 was changed");

    const std::string fromCompound = x11::textToUtf8(bytes, x11::TextEncoding::compoundText);
    FUZZ_CHECK(isValidUtf8(fromCompound), "compound text is not valid UTF-8");

    const std::string fromLatin1 = x11::textToUtf8(bytes, x11::TextEncoding::latin1);
    FUZZ_CHECK(isValidUtf8(fromLatin1), "Latin-1 text is not valid UTF-8");
    FUZZ_CHECK(codePoints(fromLatin1) == size, "Latin-1 text lost or gained characters");
    return 0;
}
