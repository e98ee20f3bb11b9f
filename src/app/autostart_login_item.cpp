/*
 * Manages the program's entry in the desktop's autostart folder: tells whether it is present and
 * switched on, writes it, renews it when it starts another program, and removes it. The file is
 * the only record of that state; nothing is cached, so changes made by the desktop or the user
 * show at the next call. Operations that change the entry return an empty optional on success and
 * a message otherwise.
 */
#include "app/autostart_login_item.h"

#include "updater/install_location.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace panefit {

namespace {

// Also strips a carriage return, so lines of a file with Windows line ends compare equal. A blank
// line gives an empty string.
std::string trimmed(std::string s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Desktop entries quote arguments of Exec with double quotes and escape \ " ` $ inside them.
std::string quotedForExec(const std::string& path)
{
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        // A percent sign starts a field code in Exec, so a literal one is doubled. The path
        // /opt/$x/50% becomes "/opt/\$x/50%%", quotes included.
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

} // namespace

AutostartLoginItem::AutostartLoginItem(std::string identifier, std::string executable)
    : m_identifier(std::move(identifier)), m_executable(std::move(executable))
{
}

// For a per-user copy the answer goes through the launcher or the current link instead of the
// running file's own path. Other kinds of copy keep the path they were started from.
std::filesystem::path AutostartLoginItem::programFor(const std::filesystem::path& running)
{
    const InstallLocation copy = InstallLocation::of(running);
    if (copy.kind != InstallLocation::Kind::perUser)
        return running;
    // <prefix>/opt/Panefit is reached through <prefix>/bin/panefit when the install made it.
    const std::filesystem::path launcher = copy.root.parent_path().parent_path() / "bin" / "panefit";
    // True only if both paths lead to the same existing file, so an unrelated bin/panefit is not
    // taken. A missing launcher sets ec and yields false, which falls through to the current link.
    std::error_code ec;
    if (std::filesystem::equivalent(launcher, copy.currentLink() / "bin" / "panefit", ec))
        return launcher;
    return copy.currentLink() / "bin" / "panefit";
}

std::filesystem::path AutostartLoginItem::installedProgram()
{
    std::error_code ec;
    // On Linux this link names the running executable. If it cannot be read, the bare name is
    // used, which leaves finding the program to the search path.
    const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("panefit") : programFor(running);
}

std::filesystem::path AutostartLoginItem::entryPath(const std::string& identifier)
{
    std::filesystem::path base;
    // An unset, empty or relative XDG_CONFIG_HOME is ignored in favour of .config in the home
    // folder. With /home/u/cfg, the entry lies in /home/u/cfg/autostart.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else
        base = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "") / ".config";
    return base / "autostart" / (identifier + ".desktop");
}

LoginItemStatus AutostartLoginItem::status()
{
    std::ifstream in(entryPath(m_identifier));
    if (!in)
        return LoginItemStatus::notRegistered;
    bool inEntry = false;
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.starts_with('[')) {
            // Keys count only inside the main group; the same key in an action's group further
            // down says nothing about autostart.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        // Either key is enough to switch the entry off, and the first match decides. An entry with
        // neither key counts as enabled.
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return LoginItemStatus::disabled;
    }
    return LoginItemStatus::enabled;
}

// Replaces the whole file, so edits made to an older entry are lost, and an entry that was
// switched off is on again.
std::optional<std::string> AutostartLoginItem::registerItem()
{
    const auto path = entryPath(m_identifier);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return ec.message();
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Panefit\n"
         << "Comment=Puts windows into place with the keyboard\n"
         << "Exec=" << quotedForExec(m_executable) << "\n"
         << "Icon=" << m_identifier << "\n"
         << "Terminal=false\n"
         << "StartupNotify=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    // Written beside the entry and renamed over it, so a half-written entry never starts anything.
    const auto temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text.str();
        // Flushing before the test brings out write errors still hidden in the buffer, such as a
        // full disk. The enclosing block closes the stream before the rename.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return std::string("could not write ") + path.string();
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return ec.message();
    }
    return std::nullopt;
}

std::optional<std::string> AutostartLoginItem::followProgram()
{
    // An absent or disabled entry is left alone; rewriting it would switch on what the user had
    // switched off.
    if (status() != LoginItemStatus::enabled)
        return std::nullopt;
    std::ifstream in(entryPath(m_identifier));
    const std::string wanted = "Exec=" + quotedForExec(m_executable);
    std::string line;
    while (std::getline(in, line)) {
        // The complete line must match, quotes included: Exec=/usr/bin/panefit without quotes
        // differs from the wanted text and causes a rewrite.
        if (trimmed(line) == wanted)
            return std::nullopt;
    }
    return registerItem();
}

std::optional<std::string> AutostartLoginItem::unregisterItem()
{
    std::error_code ec;
    // Removing an entry that does not exist sets no error, so unregistering twice succeeds.
    std::filesystem::remove(entryPath(m_identifier), ec);
    if (ec)
        return ec.message();
    return std::nullopt;
}

} // namespace panefit
