/*
 * Turns desktop entry files into DesktopEntry values through GIO, and launches them. Listing,
 * lookup by id and lookup by path each get a GDesktopAppInfo and hand it to toEntry, which copies
 * out what is needed, so the GIO object can be released straight afterwards. A launch loads the
 * file again and keeps the pid GIO reports in m_children. That list is polled without blocking at
 * each launch and at destruction, which collects the children that have exited.
 */
#include "platform/linux/desktop_entries.h"

#include "platform/utf8.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <sys/wait.h>

namespace panefit::xdg {

namespace {

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Accepts a null `info`, so callers can pass on a failed lookup unchecked; releasing it stays
// their job. `fallbackId` may be a whole path, since idFromFileName strips the folders.
std::optional<DesktopEntry> toEntry(GDesktopAppInfo* info, const std::string& fallbackId)
{
    if (!info)
        return std::nullopt;
    GAppInfo* app = G_APP_INFO(info);
    DesktopEntry e;
    const char* id = g_app_info_get_id(app);
    // The id comes from the file name, which may be any bytes; names and the rest are checked by
    // GLib's key-file reader already.
    e.id = utf8::repair(idFromFileName(id ? id : fallbackId));
    if (e.id.empty())
        return std::nullopt;
    e.name = text(g_app_info_get_name(app));
    e.location = text(g_desktop_app_info_get_filename(info));
    if (GIcon* icon = g_app_info_get_icon(app)) {
        // GLib returns null for an icon that has no text form, and `icon` then stays unset.
        if (gchar* s = g_icon_to_string(icon)) {
            e.icon = s;
            g_free(s);
        }
    }
    if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(info); wmClass && *wmClass)
        e.startupWMClass = wmClass;
    if (gchar* exec = g_desktop_app_info_get_string(info, "Exec")) {
        e.executable = programOfExec(exec);
        g_free(exec);
    }
    e.shown = g_app_info_should_show(app);
    return e;
}

std::string baseName(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void pidCallback(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<pid_t*>(data) = pid; }

} // namespace

std::string idFromFileName(const std::string& fileNameOrId)
{
    std::string name = baseName(fileNameOrId);
    const std::string suffix = ".desktop";
    // The strict size test keeps a file named just ".desktop" whole instead of reducing it to an
    // empty id.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

std::string programOfExec(const std::string& exec)
{
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr))
        return {};
    std::string program;
    bool afterEnv = false;
    // For "env LANG=C /usr/bin/foo %U", "env" sets afterEnv, "LANG=C" is skipped for its '=', and
    // the next word gives "foo".
    for (gint i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (i == 0 && baseName(arg) == "env") {
            afterEnv = true;
            continue;
        }
        if (afterEnv && (arg.find('=') != std::string::npos || (!arg.empty() && arg[0] == '-')))
            continue;
        program = baseName(arg);
        break;
    }
    g_strfreev(argv);
    return program;
}

DesktopEntries::~DesktopEntries() { reapChildren(); }

std::vector<DesktopEntry> DesktopEntries::all() const
{
    std::vector<DesktopEntry> out;
    GList* list = g_app_info_get_all();
    for (GList* l = list; l; l = l->next) {
        if (!G_IS_DESKTOP_APP_INFO(l->data))
            continue;
        auto entry = toEntry(G_DESKTOP_APP_INFO(l->data), {});
        if (!entry)
            continue;
        // GIO's order decides between duplicates: the first entry with an id stays and later ones
        // are dropped.
        bool seen = std::any_of(out.begin(), out.end(), [&](const DesktopEntry& e) { return e.id == entry->id; });
        if (!seen)
            out.push_back(std::move(*entry));
    }
    // Frees the list and the reference held on each element; the entries in `out` own copies of
    // their strings.
    g_list_free_full(list, g_object_unref);
    return out;
}

std::optional<DesktopEntry> DesktopEntries::byId(const std::string& id) const
{
    // Ids made by idFromFileName never hold a slash, so a path passed here cannot match one.
    if (id.empty() || id.find('/') != std::string::npos)
        return std::nullopt;
    GDesktopAppInfo* info = g_desktop_app_info_new((id + ".desktop").c_str());
    auto entry = toEntry(info, id);
    if (info)
        g_object_unref(info);
    return entry;
}

std::optional<DesktopEntry> DesktopEntries::atPath(const std::string& path) const
{
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    auto entry = toEntry(info, path);
    if (info)
        g_object_unref(info);
    if (entry && entry->location.empty())
        entry->location = path;
    return entry;
}

std::optional<pid_t> DesktopEntries::launch(const std::string& path, std::string* error)
{
    reapChildren();
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (!info) {
        if (error)
            *error = "not an application entry: " + path;
        return std::nullopt;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    pid_t pid = 0;
    GError* err = nullptr;
    // Children are reaped here (reapChildren), not by a GLib main loop, which may not run.
    gboolean ok = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, context, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
        nullptr, pidCallback, &pid, &err);
    g_object_unref(context);
    g_object_unref(info);
    if (!ok) {
        if (error)
            *error = err ? err->message : "launch failed";
        if (err)
            g_error_free(err);
        return std::nullopt;
    }
    // A pid of 0 must stay out of the list: waitpid(0, ...) would wait for any child in the
    // process group.
    if (pid > 0)
        m_children.push_back(pid);
    return pid;
}

void DesktopEntries::reapChildren()
{
    std::erase_if(m_children, [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // A result of 0 means still running and keeps the pid; an error means there is nothing
        // left to wait for, so it is dropped.
        return r == pid || r < 0;
    });
}

} // namespace panefit::xdg
