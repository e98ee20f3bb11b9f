#pragma once

// What the latency benchmarks' press phases share: where their own view saw the window, the
// reports of perform() as they come, the three times of a press through the engine (until the
// window is seen at its frame, until perform() returned, until the report came), their p50 and
// p90, and when a reported frame is the one the placement aimed at.

#include "engine/geometry.h"
#include "engine/window_manager.h"
#include "platform/rect.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace panefit::bench {

// Where a benchmark's own view saw the window, each stamped as it was seen: written on the view's
// thread while the main thread, busy with the engine, reads it. A repeat of the last place is no
// new sighting.
template <typename Place>
class Sightings {
public:
    using Sighting = std::pair<std::chrono::steady_clock::time_point, Place>;

    void add(std::chrono::steady_clock::time_point at, const Place& place)
    {
        std::lock_guard lock(m_mutex);
        if (m_seen.empty() || !(m_seen.back().second == place))
            m_seen.emplace_back(at, place);
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }
    std::vector<Sighting> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Sighting> m_seen;
};

// Milliseconds from the press, one entry per counted round.
struct PressTimes {
    std::vector<double> move;     // until the benchmark's own view saw the window at its frame
    std::vector<double> returned; // until perform() returned
    std::vector<double> report;   // until the report came

    void add(std::chrono::steady_clock::time_point press, std::chrono::steady_clock::time_point seen,
             std::chrono::steady_clock::time_point performed, std::chrono::steady_clock::time_point reported)
    {
        auto ms = [&](std::chrono::steady_clock::time_point t) {
            return std::chrono::duration<double, std::milli>(t - press).count();
        };
        move.push_back(ms(seen));
        returned.push_back(ms(performed));
        report.push_back(ms(reported));
    }
    void clear() { *this = {}; }
};

struct Quantiles {
    double p50 = 0, p90 = 0;
};

// Nearest rank: with 20 rounds, p90 is the 18th fastest.
inline Quantiles quantiles(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
        return v[std::min(v.size() - 1, std::max<std::size_t>(rank, 1) - 1)];
    };
    return {at(0.50), at(0.90)};
}

// Whether a window at `to` reached `target`: there within a pixel or, for a client that keeps to
// size steps of its own (a terminal's character cells, whether it publishes them or not), inside
// the target and short of it by less than a tenth each way. That still tells the frames of a
// cycle apart: a half is three quarters of two thirds, a third two thirds of a half.
inline bool reached(const Rect& to, const Rect& target)
{
    if (geometry::approximatelyEqual(to, target, 1))
        return true;
    return to.minX() >= target.minX() - 1 && to.minY() >= target.minY() - 1 && to.maxX() <= target.maxX() + 1 &&
           to.maxY() <= target.maxY() + 1 && !geometry::fallsShort(to, target);
}

// Whether a reported move reached `target`, by the rule above.
inline bool reached(const MoveRecord& record, const Rect& target) { return reached(record.to, target); }

// What perform() reported, in the order the reports came, and when each perform() returned. A
// moved window is reported once it has kept still, two seconds after the move at the soonest, or
// at once when the next command for it ends its watch. It must outlive the manager's watches.
struct Reports {
    struct Heard {
        std::chrono::steady_clock::time_point at;
        MoveOutcome outcome;
    };
    std::vector<Heard> heard;
    std::vector<std::chrono::steady_clock::time_point> returned;

    void perform(WindowManager& manager, Placement placement)
    {
        manager.perform(placement, [this](const MoveOutcome& outcome, const std::optional<WindowManager::Refusal>&) {
            heard.push_back({std::chrono::steady_clock::now(), outcome});
        });
        returned.push_back(std::chrono::steady_clock::now());
    }
    // Ends the manager's watches now, outside every timing (the next press would, inside its
    // perform), and says what is wrong with the last report: "" when the window moved.
    std::string concluded(WindowManager& manager)
    {
        manager.endWatches();
        if (heard.empty())
            return "not reported";
        std::ostringstream out;
        if (heard.back().outcome.kind != MoveOutcome::Kind::moved)
            out << heard.back().outcome;
        return out.str();
    }
    void clear()
    {
        heard.clear();
        returned.clear();
    }
};

// How far apart the presses of a burst go out by default, and how late one may be: a press later
// than that was held up by the loop, busy with the one before, which is what the burst is to show
// does not happen.
inline constexpr std::chrono::milliseconds burstSpacing{60}, burstLateness{30};

// "" when every press went out on time, `spacing` after the one before it; else which was held
// up, and how long.
inline std::string lateFault(std::span<const std::chrono::steady_clock::time_point> presses,
                             std::chrono::milliseconds spacing = burstSpacing)
{
    for (std::size_t k = 1; k < presses.size(); ++k) {
        const auto late = presses[k] - (presses[0] + static_cast<int>(k) * spacing);
        if (late > burstLateness)
            return "press " + std::to_string(k + 1) + " went out " +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(late).count()) +
                   " ms late: the loop was busy with the press before";
    }
    return {};
}

inline std::string text(const Rect& r)
{
    std::ostringstream out;
    out << r;
    return out.str();
}

// What is wrong with the report of a press that was to reach `target`: "" when it moved there.
inline std::string reportFault(const MoveOutcome& outcome, const Rect& target)
{
    std::ostringstream out;
    if (outcome.kind != MoveOutcome::Kind::moved || !outcome.record)
        out << "reported " << outcome;
    else if (!reached(*outcome.record, target))
        out << "reported the window at " << outcome.record->to << " (" << outcome.record->detail << "), not at "
            << target;
    return out.str();
}

// Whether the report of a press says that the next press ended its watch before the window
// manager had answered the press's writes: it names where the window was then.
inline bool endedBeforeAnswer(const MoveOutcome& outcome)
{
    return outcome.kind == MoveOutcome::Kind::moved && outcome.record && outcome.record->detail == unansweredDetail;
}

// What is wrong with a burst of presses `spacing` apart, each to reach its frame of `cycle`: ""
// when every press went out on time, reached the engine, and was reported there (or, but for the
// last, ended before the window manager answered it).
inline std::string burstFault(std::span<const std::chrono::steady_clock::time_point> presses, const Reports& reports,
                              std::span<const Rect> cycle, std::chrono::milliseconds spacing = burstSpacing)
{
    const std::string count = " of " + std::to_string(presses.size());
    std::string why = lateFault(presses, spacing);
    if (why.empty() && reports.returned.size() != presses.size())
        why = std::to_string(reports.returned.size()) + count + " presses reached the engine";
    if (why.empty() && reports.heard.size() != presses.size())
        why = std::to_string(reports.heard.size()) + count + " moves were reported";
    for (std::size_t k = 0; k < reports.heard.size() && k < cycle.size() && why.empty(); ++k) {
        if (k + 1 < presses.size() && endedBeforeAnswer(reports.heard[k].outcome))
            continue;
        if (std::string fault = reportFault(reports.heard[k].outcome, cycle[k]); !fault.empty())
            why = "press " + std::to_string(k + 1) + " " + fault;
    }
    return why;
}

} // namespace panefit::bench
