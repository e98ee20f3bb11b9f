/*
 * Points two environment variables into a freshly made folder after saving what they held, and
 * puts them back before deleting that folder.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace panefit::testing {

namespace {
std::optional<std::string> env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}
// nullopt unsets the name, so a variable that was missing does not come back as an empty one.
void restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}
} // namespace

TempHome::TempHome() : m_oldHome(env("HOME")), m_oldDataHome(env("XDG_DATA_HOME"))
{
    // mkdtemp fills in the X's in place, so the buffer must be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "panefit-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("could not create a temporary home folder");
    m_path = pattern;
    std::filesystem::create_directories(dataHome());
    setenv("HOME", m_path.c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
}

TempHome::~TempHome()
{
    restore("HOME", m_oldHome);
    restore("XDG_DATA_HOME", m_oldDataHome);
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace panefit::testing
