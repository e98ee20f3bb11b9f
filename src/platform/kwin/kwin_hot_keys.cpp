// Each hot key is an action named "hotkey-<id>" of this program's component. The service keeps a
// component's actions across runs and lets an action that is not present still hold its keys, so
// what an earlier run left is removed first, and an action whose key was refused is removed at
// once. A refusal shows in setShortcut's answer: the service gives back the keys it gave the
// action, an empty key (0) for one another action holds.

#include "platform/kwin/kwin_hot_keys.h"

#include "platform/key_symbols.h"
#include "platform/kwin/qt_key_codes.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace panefit::kwin {

namespace {

constexpr const char* serviceName = "org.kde.kglobalaccel";
constexpr const char* servicePath = "/kglobalaccel";
constexpr const char* serviceInterface = "org.kde.KGlobalAccel";
constexpr const char* componentInterface = "org.kde.kglobalaccel.Component";
constexpr std::uint64_t callTimeoutMicroseconds = 1'000'000;

// setShortcut's flags: grab the keys now (SetPresent), and give the action exactly the keys
// passed rather than those the service stored for it (NoAutoloading).
constexpr std::uint32_t setPresent = 0x2;
constexpr std::uint32_t noAutoloading = 0x4;

struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

int appendStrings(sd_bus_message* m, const std::vector<std::string>& strings)
{
    int r = sd_bus_message_open_container(m, 'a', "s");
    for (const std::string& s : strings)
        if (r >= 0)
            r = sd_bus_message_append_basic(m, 's', s.c_str());
    return r < 0 ? r : sd_bus_message_close_container(m);
}

// Calls a method of the service and returns its reply; nothing when the call could not be made,
// failed or took longer than the timeout.
template <typename Fill>
Message call(sd_bus* bus, const char* method, Fill&& fill)
{
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, serviceName, servicePath, serviceInterface, method) < 0)
        return nullptr;
    Message request(raw);
    if (fill(request.get()) < 0)
        return nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call(bus, request.get(), callTimeoutMicroseconds, &error, &reply);
    sd_bus_error_free(&error);
    if (r < 0)
        return nullptr;
    return Message(reply);
}

// Each key another action holds comes back as 0: the combination is only ours when all are.
bool sameKeys(const std::vector<std::int32_t>& given, const std::vector<std::uint32_t>& asked)
{
    return std::equal(given.begin(), given.end(), asked.begin(), asked.end(),
                      [](std::int32_t got, std::uint32_t want) { return static_cast<std::uint32_t>(got) == want; });
}

std::optional<std::vector<std::int32_t>> readKeys(sd_bus_message* reply)
{
    const void* data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(reply, 'i', &data, &size) < 0)
        return std::nullopt;
    std::vector<std::int32_t> keys(size / sizeof(std::int32_t));
    std::copy_n(static_cast<const std::int32_t*>(data), keys.size(), keys.begin());
    return keys;
}

// Reads an array of string lists (aas).
std::vector<std::vector<std::string>> readStringLists(sd_bus_message* reply)
{
    std::vector<std::vector<std::string>> lists;
    if (sd_bus_message_enter_container(reply, 'a', "as") <= 0)
        return lists;
    while (sd_bus_message_enter_container(reply, 'a', "s") > 0) {
        std::vector<std::string> list;
        const char* s = nullptr;
        while (sd_bus_message_read_basic(reply, 's', &s) > 0)
            list.emplace_back(s);
        sd_bus_message_exit_container(reply);
        lists.push_back(std::move(list));
    }
    sd_bus_message_exit_container(reply);
    return lists;
}

} // namespace

KWinHotKeys::KWinHotKeys(sd_bus* bus, Scheduler& scheduler, std::string component, std::string friendlyName,
                         std::string kxkbrc)
    : m_bus(bus ? sd_bus_ref(bus) : nullptr), m_scheduler(scheduler), m_component(std::move(component)),
      m_friendlyName(std::move(friendlyName)), m_keyboard(std::move(kxkbrc))
{
    if (!m_bus)
        return;
    const std::string rule = std::string("type='signal',sender='") + serviceName + "',path='" +
                             componentPath(m_component) + "',interface='" + componentInterface + "'";
    auto signal = [](sd_bus_message* m, void* self, sd_bus_error*) { return onSignal(m, self); };
    auto installed = [](sd_bus_message* m, void* self, sd_bus_error*) { return onMatchInstalled(m, self); };
    if (sd_bus_add_match_async(m_bus, &m_match, rule.c_str(), signal, installed, this) < 0)
        m_matchFailed = true;
    // The keyboard settings tell KWin to read kxkbrc again with this signal, once they wrote it.
    auto layout = [](sd_bus_message*, void* self, sd_bus_error*) {
        auto* hotKeys = static_cast<KWinHotKeys*>(self);
        std::weak_ptr<bool> alive = hotKeys->m_alive;
        hotKeys->m_scheduler.schedule(Duration::zero(), [hotKeys, alive] {
            if (alive.lock())
                hotKeys->followLayout();
        });
        return 0;
    };
    // Without this match layouts are not followed, which is no reason to give up the connection.
    auto ignoreFailure = [](sd_bus_message*, void*, sd_bus_error*) { return 0; };
    sd_bus_add_match_async(m_bus, &m_layoutMatch,
                           "type='signal',path='/Layouts',interface='org.kde.keyboard',member='reloadConfig'", layout,
                           ignoreFailure, this);
    removeLeftovers();
}

KWinHotKeys::~KWinHotKeys()
{
    if (m_bus)
        for (const auto& [id, entry] : m_entries)
            unregisterAction(entry.name, entry.title);
    sd_bus_slot_unref(m_match);
    sd_bus_slot_unref(m_layoutMatch);
    sd_bus_unref(m_bus);
}

std::string KWinHotKeys::componentPath(std::string_view component)
{
    std::string path = "/component/";
    for (unsigned char c : component) {
        if (c < 0x80)
            path += (std::isalnum(c) || c == '_') ? static_cast<char>(c) : '_';
        else if (c >= 0xf0)
            path += "__"; // outside the 16-bit plane: two UTF-16 units, each one underscore
        else if (c >= 0xc0)
            path += '_'; // the first byte of any other character; the bytes after it add nothing
    }
    return path;
}

std::vector<std::string> KWinHotKeys::actionId(const std::string& name, const std::string& title) const
{
    return {m_component, name, m_friendlyName, title};
}

HotKeyRegistration KWinHotKeys::registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                               std::function<void()> action)
{
    return registerTitledHotKey(keyCode, modifiers, {}, std::move(action));
}

HotKeyRegistration KWinHotKeys::registerTitledHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                                     const std::string& requestedTitle, std::function<void()> action)
{
    const std::uint32_t id = m_nextId++;
    if (!m_bus || m_matchFailed)
        return {id, HotKeyStatus::failed, hotKeyCode::failed};
    const std::vector<std::uint32_t> wanted = keysFor(keyCode, modifiers);
    if (wanted.empty())
        return {id, HotKeyStatus::noSuchKey, hotKeyCode::invalid};

    const std::string name = "hotkey-" + std::to_string(id);
    const std::string title = requestedTitle.empty() ? "Hot key " + std::to_string(id) : requestedTitle;
    const auto ident = actionId(name, title);
    std::optional<std::vector<std::int32_t>> keys;
    if (call(m_bus, "doRegister", [&](sd_bus_message* m) { return appendStrings(m, ident); }))
        keys = setKeys(name, title, wanted);
    if (!keys) {
        // A call that timed out may still be carried out later; the service takes calls in order,
        // so removing the action after it leaves nothing behind.
        forget(name, title);
        return {id, HotKeyStatus::failed, hotKeyCode::failed};
    }
    if (!sameKeys(*keys, wanted)) {
        unregisterAction(name, title);
        return {id, HotKeyStatus::refused, hotKeyCode::exists};
    }
    m_entries.emplace(id, Entry{name, title, keyCode, modifiers, wanted, std::move(action)});
    return {id, HotKeyStatus::registered, 0};
}

std::vector<std::uint32_t> KWinHotKeys::keysFor(std::uint16_t keyCode, std::uint64_t modifiers)
{
    const auto keysym = keySymbols::keysym(keyCode);
    return qtKeys::alternatives(keyCode, modifiers, keysym ? m_keyboard.levels(*keysym) : std::nullopt);
}

std::optional<std::vector<std::int32_t>> KWinHotKeys::setKeys(const std::string& name, const std::string& title,
                                                              const std::vector<std::uint32_t>& keys)
{
    const auto ident = actionId(name, title);
    Message reply = call(m_bus, "setShortcut", [&](sd_bus_message* m) {
        int r = appendStrings(m, ident);
        const std::vector<std::int32_t> numbers(keys.begin(), keys.end());
        const std::uint32_t flags = setPresent | noAutoloading;
        if (r >= 0)
            r = sd_bus_message_append_array(m, 'i', numbers.data(), numbers.size() * sizeof(std::int32_t));
        if (r >= 0)
            r = sd_bus_message_append_basic(m, 'u', &flags);
        return r;
    });
    return reply ? readKeys(reply.get()) : std::nullopt;
}

void KWinHotKeys::followLayout()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& entry = it->second;
        const std::vector<std::uint32_t> wanted = keysFor(entry.keyCode, entry.modifiers);
        if (wanted == entry.keys || wanted.empty()) {
            ++it;
            continue;
        }
        const auto keys = setKeys(entry.name, entry.title, wanted);
        if (keys && sameKeys(*keys, wanted)) {
            entry.keys = wanted;
            ++it;
            continue;
        }
        unregisterAction(entry.name, entry.title);
        if (onDiagnostic)
            onDiagnostic("hot key " + std::to_string(entry.keyCode) + " lost after a keyboard layout change (" +
                         (keys ? "held by another program" : "no answer") + ")");
        it = m_entries.erase(it);
    }
}

void KWinHotKeys::unregisterHotKey(std::uint32_t id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    unregisterAction(it->second.name, it->second.title);
    m_entries.erase(it);
}

bool KWinHotKeys::unregisterAction(const std::string& name, const std::string& title)
{
    // unRegister deletes the action; setInactive would keep its keys from every other program.
    const auto ident = actionId(name, title);
    return call(m_bus, "unRegister", [&](sd_bus_message* m) { return appendStrings(m, ident); }) != nullptr;
}

void KWinHotKeys::forget(const std::string& name, const std::string& title)
{
    const auto ident = actionId(name, title);
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(m_bus, &raw, serviceName, servicePath, serviceInterface, "unRegister") < 0)
        return;
    Message request(raw);
    if (appendStrings(request.get(), ident) >= 0)
        sd_bus_send(m_bus, request.get(), nullptr);
}

void KWinHotKeys::removeLeftovers()
{
    Message reply = call(m_bus, "allActionsForComponent",
                         [&](sd_bus_message* m) { return appendStrings(m, actionId({}, {})); });
    if (!reply)
        return;
    for (const auto& ident : readStringLists(reply.get()))
        if (ident.size() >= 2 && ident[0] == m_component)
            unregisterAction(ident[1], ident.size() >= 4 ? ident[3] : std::string());
}

int KWinHotKeys::onMatchInstalled(sd_bus_message* m, void* userdata)
{
    if (sd_bus_message_is_method_error(m, nullptr))
        static_cast<KWinHotKeys*>(userdata)->m_matchFailed = true;
    return 0;
}

int KWinHotKeys::onSignal(sd_bus_message* m, void* userdata)
{
    auto* self = static_cast<KWinHotKeys*>(userdata);
    const bool press = sd_bus_message_is_signal(m, componentInterface, "globalShortcutPressed") > 0;
    const bool release = !press && sd_bus_message_is_signal(m, componentInterface, "globalShortcutReleased") > 0;
    if (!press && !release)
        return 0;
    const char* component = nullptr;
    const char* name = nullptr;
    if (sd_bus_message_read(m, "ss", &component, &name) < 0 || self->m_component != component)
        return 0;
    if (press)
        self->pressed(name);
    else
        self->released(name);
    return 0;
}

void KWinHotKeys::pressed(const std::string& name)
{
    for (auto& [id, entry] : m_entries) {
        if (entry.name != name)
            continue;
        // The service repeats the press while the key is held, with no release in between.
        if (entry.down)
            return;
        entry.down = true;
        std::weak_ptr<bool> alive = m_alive;
        m_scheduler.schedule(Duration::zero(), [this, alive, id = id] {
            if (!alive.lock())
                return;
            auto it = m_entries.find(id);
            if (it == m_entries.end())
                return; // unregistered since the press
            auto action = it->second.action; // the action may unregister itself
            if (action)
                action();
        });
        return;
    }
}

void KWinHotKeys::released(const std::string& name)
{
    for (auto& [id, entry] : m_entries)
        if (entry.name == name)
            entry.down = false;
}

} // namespace panefit::kwin
