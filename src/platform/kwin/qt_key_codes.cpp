// Qt numbers its keys after Latin-1 for printable characters (letters in upper case) and from
// 0x01000000 for the rest; the keypad's keys are the main keys' numbers with the keypad bit,
// its Enter being Qt's Enter rather than Return.

#include "platform/kwin/qt_key_codes.h"

#include "platform/key_symbols.h"

namespace panefit::kwin::qtKeys {

namespace {

constexpr std::uint64_t shiftBit = 0x20000;
constexpr std::uint64_t controlBit = 0x40000;
constexpr std::uint64_t optionBit = 0x80000;
constexpr std::uint64_t commandBit = 0x100000;

// Qt::Key values of the keys outside Latin-1.
constexpr std::uint32_t keyEscape = 0x01000000;
constexpr std::uint32_t keyTab = 0x01000001;
constexpr std::uint32_t keyBackspace = 0x01000003;
constexpr std::uint32_t keyReturn = 0x01000004;
constexpr std::uint32_t keyEnter = 0x01000005;
constexpr std::uint32_t keyInsert = 0x01000006;
constexpr std::uint32_t keyDelete = 0x01000007;
constexpr std::uint32_t keyHome = 0x01000010;
constexpr std::uint32_t keyEnd = 0x01000011;
constexpr std::uint32_t keyLeft = 0x01000012;
constexpr std::uint32_t keyUp = 0x01000013;
constexpr std::uint32_t keyRight = 0x01000014;
constexpr std::uint32_t keyDown = 0x01000015;
constexpr std::uint32_t keyPageUp = 0x01000016;
constexpr std::uint32_t keyPageDown = 0x01000017;
constexpr std::uint32_t keyShift = 0x01000020;
constexpr std::uint32_t keyControl = 0x01000021;
constexpr std::uint32_t keyMeta = 0x01000022;
constexpr std::uint32_t keyAlt = 0x01000023;
constexpr std::uint32_t keyCapsLock = 0x01000024;
constexpr std::uint32_t keyNumLock = 0x01000025;
constexpr std::uint32_t keyF1 = 0x01000030;
constexpr std::uint32_t keyVolumeDown = 0x01000070;
constexpr std::uint32_t keyVolumeMute = 0x01000071;
constexpr std::uint32_t keyVolumeUp = 0x01000072;

struct Special {
    std::uint32_t keysym;
    std::uint32_t qtKey;
};

// Keysyms outside Latin-1 that are not function or keypad keys. The Super keys are the Meta key,
// as the compositor reports them when Super is the Meta modifier.
constexpr Special specials[] = {
    {0xff08, keyBackspace}, {0xff09, keyTab},         {0xff0d, keyReturn},      {0xff1b, keyEscape},
    {0xffff, keyDelete},    {0xff63, keyInsert},      {0xff50, keyHome},        {0xff57, keyEnd},
    {0xff51, keyLeft},      {0xff52, keyUp},          {0xff53, keyRight},       {0xff54, keyDown},
    {0xff55, keyPageUp},    {0xff56, keyPageDown},    {0xffe1, keyShift},       {0xffe2, keyShift},
    {0xffe3, keyControl},   {0xffe4, keyControl},     {0xffe9, keyAlt},         {0xffea, keyAlt},
    {0xffeb, keyMeta},      {0xffec, keyMeta},        {0xffe5, keyCapsLock},    {0xff7f, keyNumLock},
    {0x1008ff11, keyVolumeDown}, {0x1008ff12, keyVolumeMute}, {0x1008ff13, keyVolumeUp},
};

// The keypad's operator keys give the main keyboard's characters.
constexpr Special keypad[] = {
    {0xff8d, keyEnter}, {0xffaa, '*'}, {0xffab, '+'}, {0xffad, '-'},
    {0xffae, '.'},      {0xffaf, '/'}, {0xffbd, '='},
};

constexpr std::uint32_t keypadZero = 0xffb0, keypadNine = 0xffb9;

// Latin-1 letters of either case: Shift stays on them in a shortcut.
constexpr bool isLetter(std::uint32_t keysym)
{
    return (keysym >= 'A' && keysym <= 'Z') || (keysym >= 'a' && keysym <= 'z') ||
           (keysym >= 0xc0 && keysym <= 0xff && keysym != 0xd7 && keysym != 0xf7);
}

// What the keypad's digits and decimal point are with Num Lock off, as every keyboard layout's
// keypad gives them (KP_Insert, KP_End, ...; 5 is KP_Begin, which Qt names Clear).
constexpr std::uint32_t keyClear = 0x0100000b;
constexpr Special keypadWithoutNumLock[] = {
    {0xffb0, keyInsert}, {0xffb1, keyEnd},   {0xffb2, keyDown},  {0xffb3, keyPageDown}, {0xffb4, keyLeft},
    {0xffb5, keyClear},  {0xffb6, keyRight}, {0xffb7, keyHome},  {0xffb8, keyUp},       {0xffb9, keyPageUp},
    {0xffae, keyDelete},
};
constexpr std::uint32_t functionOne = 0xffbe, functionThirtyFive = 0xffe0;

} // namespace

std::optional<std::uint32_t> fromKeysym(std::uint32_t keysym)
{
    if (keysym >= 'a' && keysym <= 'z')
        return keysym - 0x20;
    // Lower-case Latin-1 letters take their capitals too; the division sign sits among them.
    if (keysym >= 0xe0 && keysym <= 0xfe && keysym != 0xf7)
        return keysym - 0x20;
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return keysym;
    if (keysym >= keypadZero && keysym <= keypadNine)
        return ('0' + (keysym - keypadZero)) | keypadModifier;
    for (const Special& k : keypad)
        if (k.keysym == keysym)
            return k.qtKey | keypadModifier;
    if (keysym >= functionOne && keysym <= functionThirtyFive)
        return keyF1 + (keysym - functionOne);
    for (const Special& k : specials)
        if (k.keysym == keysym)
            return k.qtKey;
    return std::nullopt;
}

std::uint32_t modifiers(std::uint64_t storedModifiers)
{
    std::uint32_t qt = 0;
    if (storedModifiers & shiftBit)
        qt |= shiftModifier;
    if (storedModifiers & controlBit)
        qt |= controlModifier;
    if (storedModifiers & optionBit)
        qt |= altModifier;
    if (storedModifiers & commandBit)
        qt |= metaModifier;
    return qt;
}

std::optional<std::uint32_t> fromCombination(std::uint16_t keyCode, std::uint64_t storedModifiers)
{
    const auto keysym = keySymbols::keysym(keyCode);
    if (!keysym)
        return std::nullopt;
    const auto key = fromKeysym(*keysym);
    if (!key)
        return std::nullopt;
    return *key | modifiers(storedModifiers);
}

std::vector<std::uint32_t> alternatives(std::uint16_t keyCode, std::uint64_t storedModifiers,
                                        std::optional<KeyLevels> levels)
{
    const auto key = fromCombination(keyCode, storedModifiers);
    if (!key)
        return {};
    if (!(*key & keypadModifier)) {
        if (levels) {
            const bool shift = storedModifiers & shiftBit;
            const std::uint32_t symbol = shift && levels->shifted ? levels->shifted : levels->plain;
            if (const auto typed = fromKeysym(symbol)) {
                std::uint32_t mods = modifiers(storedModifiers);
                if (shift && levels->shifted && levels->shifted != levels->plain && !isLetter(symbol))
                    mods &= ~shiftModifier;
                return {*typed | mods};
            }
        }
        return {*key};
    }
    std::vector<std::uint32_t> keys{*key};
    const std::uint32_t keysym = *keySymbols::keysym(keyCode);
    for (const Special& k : keypadWithoutNumLock)
        if (k.keysym == keysym)
            keys.push_back(k.qtKey | keypadModifier | modifiers(storedModifiers));
    const std::size_t withBit = keys.size();
    for (std::size_t i = 0; i < withBit; ++i)
        keys.push_back(keys[i] & ~keypadModifier);
    return keys;
}

} // namespace panefit::kwin::qtKeys
