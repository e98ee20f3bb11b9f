// The platform layer depends on nothing above it: no file under src/platform includes a header of
// the engine, the application model, the user interface or the shell.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(PlatformLayer, IncludesNothingFromTheLayersAboveIt)
{
    const std::vector<std::string> above = {"engine/", "core/", "model/", "ui/", "app/", "updater/"};
    std::vector<std::string> found;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PANEFIT_SOURCE_DIR "/src/platform")) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".in"))
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const auto at = line.find("#include \"");
            if (at == std::string::npos)
                continue;
            const std::string path = line.substr(at + 10);
            for (const std::string& layer : above)
                if (path.rfind(layer, 0) == 0)
                    found.push_back(entry.path().lexically_relative(PANEFIT_SOURCE_DIR).string() + ": " + line);
        }
    }
    EXPECT_GT(files, 20);
    EXPECT_EQ(found, std::vector<std::string>{});
}

} // namespace
