// The agent's bus side: our object, the held long poll, loading the script into KWin and
// reloading it when it stops answering.

#include "platform/kwin/agent_link.h"

#include "platform/kwin/agent_script.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace panefit::kwin {

namespace {

constexpr const char* objectPath = "/agent";
constexpr const char* interfaceName = "org.panefit.Agent1";
constexpr const char* compositor = "org.kde.KWin";
// A held poll is answered before the bus's own 25-second call timeout ends it.
constexpr Duration heartbeatAfter = seconds(20);
// The bus gives up on a call after 25 seconds; a little before that a held poll counts as lost.
constexpr Duration pollGivenUpAfter = seconds(24);
// Polls come at least every heartbeat; this long without one means the agent is gone.
constexpr Duration silenceLimit = seconds(45);
constexpr std::uint64_t callTimeoutUsec = 2'000'000;

std::string errorText(int r, const sd_bus_error* e = nullptr)
{
    if (e && sd_bus_error_is_set(e))
        return std::string(e->name ? e->name : "") + ": " + (e->message ? e->message : "");
    return std::strerror(r < 0 ? -r : r);
}

std::uint64_t usecFrom(Duration d)
{
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    return us <= 0 ? 0 : static_cast<std::uint64_t>(us);
}

// Writes `text` to `path` through a temporary file, so the compositor never reads half of it.
bool writeFile(const std::string& path, const std::string& text, std::string* error)
{
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = "cannot write " + temporary + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string agentFolder(const std::string& chosen)
{
    if (!chosen.empty())
        return chosen;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/panefit";
    return "/tmp/panefit-" + std::to_string(::getuid());
}

constexpr std::string_view scriptPrefix = "panefit-agent-";
// Callers told about in the diagnostics, at most: a flood of forged calls adds no more lines.
constexpr std::size_t refusedCallersTold = 32;

// A process's name as the kernel keeps it (the first 15 bytes of the program's name).
std::string processName(const std::string& pid)
{
    std::string name;
    std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
    return name;
}

// The pid in "panefit-agent-<pid>.js"; nothing for any other name.
std::optional<pid_t> scriptPid(std::string_view file)
{
    constexpr std::string_view suffix = ".js";
    if (file.size() <= scriptPrefix.size() + suffix.size() || file.substr(0, scriptPrefix.size()) != scriptPrefix ||
        file.substr(file.size() - suffix.size()) != suffix)
        return std::nullopt;
    const std::string_view digits = file.substr(scriptPrefix.size(), file.size() - scriptPrefix.size() - suffix.size());
    pid_t pid = 0;
    auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

// The process's state letter from /proc/<pid>/stat ('R', 'S', 'Z'...); nothing when it is gone.
std::optional<char> processState(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks, line breaks and parentheses of its own; the state
    // follows the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return std::nullopt;
    return stat[close + 2];
}

const sd_bus_vtable agentVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Poll", "s", "s", nullptr, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Events", "s", "", nullptr, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

} // namespace

bool liveRunOfOurs(pid_t pid, const std::string& ourName)
{
    const std::string text = std::to_string(pid);
    struct stat st {};
    if (::stat(("/proc/" + text).c_str(), &st) != 0 || st.st_uid != ::getuid())
        return false;
    const std::optional<char> state = processState(text);
    if (!state || *state == 'Z' || *state == 'X')
        return false;
    const std::string name = processName(text);
    return !name.empty() && name == ourName;
}

AgentLink::AgentLink(Scheduler& scheduler, Clock& clock, Options options)
    : m_scheduler(scheduler), m_clock(clock), m_options(std::move(options))
{
}

std::unique_ptr<AgentLink> AgentLink::connect(Scheduler& scheduler, Clock& clock, const Options& options,
                                              std::string* error)
{
    std::unique_ptr<AgentLink> link(new AgentLink(scheduler, clock, options));
    sd_bus* bus = nullptr;
    int r = 0;
    if (options.busAddress.empty()) {
        r = sd_bus_open_user(&bus);
    } else if ((r = sd_bus_new(&bus)) >= 0) {
        if ((r = sd_bus_set_address(bus, options.busAddress.c_str())) >= 0 &&
            (r = sd_bus_set_bus_client(bus, 1)) >= 0)
            r = sd_bus_start(bus);
    }
    if (r < 0) {
        if (bus)
            sd_bus_unref(bus);
        if (error)
            *error = "no session bus: " + errorText(r);
        return nullptr;
    }
    link->m_bus = bus;

    // The vtable's handlers are filled in here: SD_BUS_METHOD wants plain function pointers.
    static sd_bus_vtable vtable[sizeof agentVtable / sizeof agentVtable[0]];
    std::memcpy(vtable, agentVtable, sizeof agentVtable);
    vtable[1].x.method.handler = &AgentLink::onPoll;
    vtable[2].x.method.handler = &AgentLink::onEventsCall;
    r = sd_bus_add_object_vtable(bus, &link->m_objectSlot, objectPath, interfaceName, vtable, link.get());
    if (r < 0) {
        if (error)
            *error = "cannot export the agent's object: " + errorText(r);
        return nullptr;
    }
    // A compositor that restarts (or is replaced) has forgotten the agent.
    r = sd_bus_match_signal(bus, &link->m_ownerSlot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged", &AgentLink::onOwnerChanged, link.get());
    if (r < 0 && error)
        *error = "cannot watch the compositor: " + errorText(r);

    link->m_scriptName = std::string(scriptPrefix) + std::to_string(::getpid());
    link->refreshCompositorOwner();
    link->m_lastHeard = clock.monotonicNow();
    return link;
}

AgentLink::~AgentLink()
{
    *m_alive = false;
    m_heartbeat.cancel();
    m_watchdog.cancel();
    if (m_heldPoll) {
        sd_bus_reply_method_return(m_heldPoll, "s", "[]");
        sd_bus_message_unref(m_heldPoll);
    }
    if (m_bus) {
        if (m_loaded)
            unloadAgent();
        if (!m_scriptPath.empty())
            ::unlink(m_scriptPath.c_str());
        sd_bus_slot_unref(m_ownerSlot);
        sd_bus_slot_unref(m_objectSlot);
        sd_bus_flush_close_unref(m_bus);
    }
}

int AgentLink::fileDescriptor() const { return sd_bus_get_fd(m_bus); }

bool AgentLink::alive() const
{
    return m_loaded && m_clock.monotonicNow() - m_lastHeard < silenceLimit;
}

// --- loading the agent ---

bool AgentLink::loadAgent(std::string* error)
{
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(m_bus, &unique) < 0 || !unique) {
        if (error)
            *error = "no bus name";
        return false;
    }
    std::string text = agentScript();
    const std::string placeholder = "__PANEFIT_SERVICE__";
    if (auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), unique);

    const std::string folder = agentFolder(m_options.agentFolder);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    m_scriptPath = folder + "/" + m_scriptName + ".js";
    if (!writeFile(m_scriptPath, text, error))
        return false;

    // An agent of ours still loaded (a reload) goes first: the compositor keeps one per name.
    unloadAgent();

    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(m_bus, compositor, "/Scripting", "org.kde.kwin.Scripting", "loadScript", &e, &reply,
                               "ss", m_scriptPath.c_str(), m_scriptName.c_str());
    std::int32_t id = -1;
    if (r >= 0)
        r = sd_bus_message_read(reply, "i", &id);
    sd_bus_message_unref(reply);
    if (r < 0 || id < 0) {
        if (error)
            *error = r < 0 ? "the compositor does not load scripts: " + errorText(r, &e)
                           : "the compositor refused the agent script";
        sd_bus_error_free(&e);
        return false;
    }
    sd_bus_error_free(&e);

    // KWin 5 puts the script at /<id>, KWin 6 at /Scripting/Script<id>.
    bool running = false;
    const std::string paths[] = {"/" + std::to_string(id), "/Scripting/Script" + std::to_string(id)};
    for (const std::string& path : paths) {
        sd_bus_error runError = SD_BUS_ERROR_NULL;
        r = sd_bus_call_method(m_bus, compositor, path.c_str(), "org.kde.kwin.Script", "run", &runError, nullptr, "");
        running = r >= 0;
        if (!running && error)
            *error = "the compositor did not run the agent script: " + errorText(r, &runError);
        sd_bus_error_free(&runError);
        if (running)
            break;
    }
    // KWin numbers a script by how many it holds: once others were unloaded, that number may be
    // one a running script has, whose object then answers at the path. KWin's own start runs
    // every loaded script that is not running yet, ours among them.
    sd_bus_error startError = SD_BUS_ERROR_NULL;
    r = sd_bus_call_method(m_bus, compositor, "/Scripting", "org.kde.kwin.Scripting", "start", &startError, nullptr, "");
    if (r < 0 && !running && error)
        *error = "the compositor did not run the agent script: " + errorText(r, &startError);
    running = running || r >= 0;
    sd_bus_error_free(&startError);
    if (!running)
        return false;
    m_loaded = true;
    m_lastHeard = m_clock.monotonicNow();
    scheduleProcess();
    return true;
}

void AgentLink::unloadAgent()
{
    sd_bus_call_method(m_bus, compositor, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", nullptr, nullptr,
                       "s", m_scriptName.c_str());
    m_loaded = false;
}

bool AgentLink::scriptLoaded()
{
    sd_bus_message* reply = nullptr;
    int loaded = 0;
    int r = sd_bus_call_method(m_bus, compositor, "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded", nullptr,
                               &reply, "s", m_scriptName.c_str());
    if (r >= 0)
        r = sd_bus_message_read(reply, "b", &loaded);
    sd_bus_message_unref(reply);
    scheduleProcess();
    return r >= 0 && loaded;
}

void AgentLink::unloadLeftovers()
{
    const std::string folder = agentFolder(m_options.agentFolder);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string ourName = processName("self");
    std::vector<std::pair<std::string, pid_t>> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        auto pid = scriptPid(entry->d_name);
        if (pid && *pid != ::getpid() && !liveRunOfOurs(*pid, ourName))
            leftovers.emplace_back(entry->d_name, *pid);
    }
    ::closedir(dir);
    for (const auto& [file, pid] : leftovers) {
        const std::string name = std::string(scriptPrefix) + std::to_string(pid);
        sd_bus_error e = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int unloaded = 0;
        int r = sd_bus_call_method(m_bus, compositor, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", &e,
                                   &reply, "s", name.c_str());
        if (r >= 0)
            r = sd_bus_message_read(reply, "b", &unloaded);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&e);
        // A compositor that did not answer may still hold it: the file stays for the next start.
        if (r < 0)
            continue;
        ::unlink((folder + "/" + file).c_str());
        if (unloaded && onDiagnostic)
            onDiagnostic("unloaded the agent script " + name + " that an ended run left behind");
    }
    scheduleProcess();
}

bool AgentLink::start(Duration limit, std::string* error)
{
    unloadLeftovers();
    if (!loadAgent(error))
        return false;
    std::uint64_t hello = send({{"op", "hello"}});
    if (!waitFor(hello, limit)) {
        if (error)
            *error = "the agent script did not answer";
        return false;
    }
    watchdog();
    return true;
}

// --- commands ---

std::uint64_t AgentLink::send(nlohmann::json command)
{
    std::uint64_t seq = m_nextSeq++;
    command["seq"] = seq;
    m_unacknowledged.push_back(std::move(command));
    // After we stopped answering for longer than the bus waits, the agent's chain of polls has
    // ended; it would start a new one only when its own watchdog notices. Loading it again
    // starts one at once, and it asks for every command not yet carried out.
    if (pollLost()) {
        if (onDiagnostic)
            onDiagnostic("the agent's poll was lost while Panefit did not answer; loading it again");
        if (m_heldPoll)
            heartbeat();
        loadAgent(nullptr);
        return seq;
    }
    answerPoll();
    return seq;
}

bool AgentLink::pollLost() const
{
    if (!m_loaded)
        return false;
    auto now = m_clock.monotonicNow();
    return m_heldPoll ? now - m_heldSince > pollGivenUpAfter : now - m_lastHeard > pollGivenUpAfter;
}

void AgentLink::resultArrived(std::uint64_t seq)
{
    m_results.insert(seq);
    // Results nobody waits for (an activation) are kept only for a while.
    while (m_results.size() > 256)
        m_results.erase(m_results.begin());
}

bool AgentLink::waitFor(std::uint64_t seq, Duration limit)
{
    auto deadline = m_clock.monotonicNow() + limit;
    bool reloaded = false;
    for (;;) {
        if (m_results.erase(seq))
            return true;
        auto now = m_clock.monotonicNow();
        if (now >= deadline) {
            // The commands not yet carried out (they are still queued) get one more wait from an
            // agent loaded again.
            if (reloaded || !reloadIfDropped())
                return false;
            reloaded = true;
            deadline = m_clock.monotonicNow() + limit;
            continue;
        }
        pumpOnce(deadline - now);
    }
}

bool AgentLink::reloadIfDropped()
{
    // A script the compositor dropped answers nothing.
    if (scriptLoaded())
        return false;
    if (onDiagnostic)
        onDiagnostic("the agent script was gone; loading it again");
    return loadAgent(nullptr);
}

bool AgentLink::pumpOnce(Duration maxWait)
{
    int r = sd_bus_process(m_bus, nullptr);
    if (r > 0)
        return true;
    if (r < 0)
        return false;
    sd_bus_wait(m_bus, usecFrom(maxWait));
    return true;
}

void AgentLink::process()
{
    m_processScheduled = false;
    for (int i = 0; i < 10000; ++i) {
        int r = sd_bus_process(m_bus, nullptr);
        if (r <= 0)
            break;
    }
    sd_bus_flush(m_bus);
}

void AgentLink::scheduleProcess()
{
    if (m_processScheduled)
        return;
    m_processScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(Duration::zero(), [this, alive] {
        if (alive.lock())
            process();
    });
}

// --- the agent's calls ---

void AgentLink::answerPoll()
{
    if (!m_heldPoll || m_unacknowledged.empty())
        return;
    nlohmann::json commands = nlohmann::json::array();
    for (const auto& c : m_unacknowledged)
        commands.push_back(c);
    sd_bus_message* poll = std::exchange(m_heldPoll, nullptr);
    m_heartbeat.cancel();
    sd_bus_reply_method_return(poll, "s", commands.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    sd_bus_message_unref(poll);
}

void AgentLink::heartbeat()
{
    if (!m_heldPoll)
        return;
    sd_bus_message* poll = std::exchange(m_heldPoll, nullptr);
    sd_bus_reply_method_return(poll, "s", "[]");
    sd_bus_message_unref(poll);
    sd_bus_flush(m_bus);
}

void AgentLink::watchdog()
{
    std::weak_ptr<bool> alive = m_alive;
    m_watchdog = m_scheduler.schedule(seconds(10), [this, alive] {
        if (!alive.lock())
            return;
        if (m_loaded && m_clock.monotonicNow() - m_lastHeard >= silenceLimit) {
            if (onDiagnostic)
                onDiagnostic("the agent script stopped polling; loading it again");
            std::string error;
            if (!loadAgent(&error) && onDiagnostic)
                onDiagnostic("cannot load the agent script: " + error);
            else
                send({{"op", "hello"}});
        }
        watchdog();
    });
}

void AgentLink::refreshCompositorOwner()
{
    sd_bus_message* reply = nullptr;
    const char* owner = nullptr;
    int r = sd_bus_call_method(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", nullptr, &reply, "s", compositor);
    if (r >= 0)
        r = sd_bus_message_read(reply, "s", &owner);
    m_compositorOwner = r >= 0 && owner ? owner : "";
    sd_bus_message_unref(reply);
    scheduleProcess();
}

bool AgentLink::fromCompositor(sd_bus_message* call)
{
    const char* sender = sd_bus_message_get_sender(call);
    if (!sender)
        return false;
    if (!m_compositorOwner.empty() && m_compositorOwner == sender)
        return true;
    refreshCompositorOwner();
    return !m_compositorOwner.empty() && m_compositorOwner == sender;
}

int AgentLink::refuse(sd_bus_message* call, const char* method)
{
    const char* sender = sd_bus_message_get_sender(call);
    const std::string caller = sender ? sender : "a caller without a name";
    if (onDiagnostic && m_refusedCallers.size() < refusedCallersTold && m_refusedCallers.insert(caller).second)
        onDiagnostic(std::string("refused the agent's ") + method + " from " + caller +
                     ", which is not the compositor");
    return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_ACCESS_DENIED, "only the compositor's agent may call %s",
                                      method);
}

int AgentLink::onPoll(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* link = static_cast<AgentLink*>(self);
    if (!link->fromCompositor(m))
        return link->refuse(m, "Poll");
    const char* text = nullptr;
    if (sd_bus_message_read(m, "s", &text) < 0 || !text)
        return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "Poll takes the acknowledged number as text");
    std::uint64_t acknowledged = 0;
    const char* end = text + std::strlen(text);
    // "12" or "12.0": script numbers may come with a fraction.
    auto parsed = std::from_chars(text, end, acknowledged);
    if (parsed.ec != std::errc())
        acknowledged = 0;
    link->m_lastHeard = link->m_clock.monotonicNow();
    while (!link->m_unacknowledged.empty()) {
        const auto& first = link->m_unacknowledged.front();
        auto seq = first.find("seq");
        if (seq == first.end() || !seq->is_number_unsigned() || seq->get<std::uint64_t>() > acknowledged)
            break;
        link->m_unacknowledged.pop_front();
    }
    // A newer poll replaces one still held (its caller may have given up on it).
    if (link->m_heldPoll) {
        sd_bus_reply_method_return(link->m_heldPoll, "s", "[]");
        sd_bus_message_unref(link->m_heldPoll);
    }
    link->m_heldPoll = sd_bus_message_ref(m);
    link->m_heldSince = link->m_lastHeard;
    link->m_heartbeat.cancel();
    std::weak_ptr<bool> alive = link->m_alive;
    link->m_heartbeat = link->m_scheduler.schedule(heartbeatAfter, [link, alive] {
        if (alive.lock())
            link->heartbeat();
    });
    link->answerPoll();
    return 1;
}

int AgentLink::onEventsCall(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* link = static_cast<AgentLink*>(self);
    if (!link->fromCompositor(m))
        return link->refuse(m, "Events");
    const char* text = nullptr;
    if (sd_bus_message_read(m, "s", &text) < 0 || !text)
        return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "Events takes a JSON array as text");
    link->m_lastHeard = link->m_clock.monotonicNow();
    std::string events(text);
    sd_bus_reply_method_return(m, "");
    if (link->onEvents)
        link->onEvents(events);
    return 1;
}

int AgentLink::onOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* link = static_cast<AgentLink*>(self);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0 || !name)
        return 0;
    if (std::strcmp(name, compositor) != 0)
        return 0;
    // Only the compositor's agent is heard, whoever that is now.
    link->m_compositorOwner = newOwner ? newOwner : "";
    if (!newOwner || !*newOwner || !link->m_loaded)
        return 0;
    // A new compositor knows nothing of the agent: load it there, on the next turn (not inside
    // the dispatch of this signal).
    std::weak_ptr<bool> alive = link->m_alive;
    link->m_scheduler.schedule(Duration::zero(), [link, alive] {
        if (!alive.lock())
            return;
        if (link->onDiagnostic)
            link->onDiagnostic("the compositor changed; loading the agent script again");
        std::string error;
        if (link->loadAgent(&error))
            link->send({{"op", "hello"}});
        else if (link->onDiagnostic)
            link->onDiagnostic("cannot load the agent script: " + error);
    });
    return 0;
}

} // namespace panefit::kwin
