// The window agent's events, any text another program sent over the bus, applied to a model that
// already knows two windows and two screens: nothing throws, every value the model holds is one
// it can use, a known window is forgotten only when the notices say it went, and every window
// keeps one element for its life (one that went and came back is a new window, and the notices
// say so).

#include "fuzz/fuzz_check.h"
#include "platform/kwin/agent_model.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace panefit;
using namespace panefit::kwin;

namespace {

const char* const known = R"([{"event": "snapshot", "desktop": 1, "active": "{a}",
  "screens": [{"index": 0, "name": "Virtual-0", "frame": {"x": 0, "y": 0, "width": 1280, "height": 800}},
              {"index": 1, "name": "Virtual-1", "frame": {"x": 1280, "y": 0, "width": 1280, "height": 800}}],
  "windows": [{"id": "{a}", "pid": 10, "frame": {"x": 1, "y": 2, "width": 3, "height": 4}, "stacking": 1},
              {"id": "{b}", "pid": 11, "frame": {"x": 5, "y": 6, "width": 7, "height": 8}, "stacking": 2}]}])";

bool usable(const Rect& r)
{
    return r.isFinite() && std::fabs(r.x) <= 1e6 && std::fabs(r.y) <= 1e6 && r.width >= 0 && r.height >= 0 &&
           r.width <= 1e6 && r.height <= 1e6;
}

bool contains(const std::vector<std::string>& ids, const std::string& id)
{
    for (const auto& i : ids)
        if (i == id)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AgentModel model;
    model.applyAll(known);
    const Element a = model.element("{a}");
    const Element b = model.element("{b}");

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    AgentNotices notices = model.applyAll(text, &error);

    for (const char* id : {"{a}", "{b}"})
        FUZZ_CHECK(model.window(id) || contains(notices.removed, id), "a known window went without a notice");
    for (const auto& id : notices.removed)
        FUZZ_CHECK(!model.window(id) || contains(notices.added, id), "a window said gone is still there");
    for (const auto& id : notices.added)
        FUZZ_CHECK(model.window(id), "a window said added is not there");
    for (const auto& [id, element] : {std::pair{"{a}", a}, std::pair{"{b}", b}}) {
        if (!model.window(id))
            FUZZ_CHECK(!model.idOf(element), "a window that went still has its element");
        else if (model.element(id) != element)
            FUZZ_CHECK(contains(notices.removed, id) && contains(notices.added, id),
                       "a window's element changed without a notice");
    }
    for (const auto& [id, w] : model.windows()) {
        FUZZ_CHECK(!id.empty() && w.id == id, "a window is filed under another id");
        FUZZ_CHECK(usable(w.frame), "a window's frame is no frame");
        FUZZ_CHECK(w.pid >= 0 && w.desktop >= -1, "a window's pid or desktop is out of range");
        FUZZ_CHECK(w.minSize.width >= 0 && w.minSize.height >= 0 && w.maxSize.width >= 0 && w.maxSize.height >= 0,
                   "a window's size limits are negative");
        FUZZ_CHECK(model.idOf(model.element(id)) == id, "an element leads to another window");
    }
    int lastIndex = -1;
    for (const auto& s : model.screens()) {
        FUZZ_CHECK(s.index >= lastIndex && s.index >= 0, "screens are out of order");
        FUZZ_CHECK(usable(s.frame) && usable(s.workArea), "a screen's frame is no frame");
        lastIndex = s.index;
    }
    for (const auto& r : notices.results) {
        FUZZ_CHECK(r.seq > 0, "a result answers no command");
        FUZZ_CHECK(!r.frame || usable(*r.frame), "a result's frame is no frame");
    }
    FUZZ_CHECK(model.stackingOrder().size() == model.windows().size(), "the stacking order lost a window");
    return 0;
}
