// Links, read from any bytes as a browser or a script may hand them over. Reading never fails
// loudly; what it keeps for the diagnostics is short, valid UTF-8; a name is decoded exactly
// once, so any name escaped once reads back as itself.

#include "app/link_request.h"
#include "engine/text.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

using namespace panefit;

namespace {

std::size_t characters(std::string_view utf8)
{
    std::size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool isValidUtf8(std::string_view s) { return text::validUtf8(s) == s; }

// Escapes every byte but the unreserved ones, as a careful link writer would.
std::string escaped(std::string_view name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as a link.
    for (std::string_view part : linkText::parts(bytes))
        FUZZ_CHECK(!part.empty() && part.find('/') == std::string_view::npos, "a link part is empty or holds a slash");
    if (auto request = parseLink(bytes)) {
        FUZZ_CHECK(linkText::isOwnLink(bytes), "a link of another scheme asked for something");
        FUZZ_CHECK(isValidUtf8(request->recorded), "the recorded link is not UTF-8");
        FUZZ_CHECK(characters(request->recorded) <= linkText::recordLimit + 1, "the recorded link is too long");
        if (const auto* layout = std::get_if<LayoutRequest>(&request->action))
            FUZZ_CHECK(!layout->name.empty(), "a layout link names no layout");
    }

    // The bytes as a piece of a link: decoding either keeps them or gives UTF-8.
    const std::string decoded = linkText::percentDecoded(bytes);
    FUZZ_CHECK(decoded == bytes || isValidUtf8(decoded), "decoding gave text that is not UTF-8");
    if (bytes.find('%') == std::string_view::npos)
        FUZZ_CHECK(decoded == bytes, "decoding changed text without escapes");

    // The bytes as a layout name: escaped once, any UTF-8 name comes back unchanged.
    if (!bytes.empty() && isValidUtf8(bytes)) {
        for (std::string_view head : {"panefit://layout/", "panefit-dev:///layout/"}) {
            const auto request = parseLink(std::string(head) + escaped(bytes) + "?x");
            FUZZ_CHECK(request.has_value(), "an escaped layout link was not read");
            const auto* layout = std::get_if<LayoutRequest>(&request->action);
            FUZZ_CHECK(layout && layout->name == bytes, "an escaped layout name did not read back");
        }
        const auto settings = parseLink("panefit://settings/" + escaped(bytes));
        FUZZ_CHECK(settings && std::get<SettingsRequest>(settings->action).pane == std::string(bytes),
                   "an escaped pane name did not read back");
    }
    return 0;
}
