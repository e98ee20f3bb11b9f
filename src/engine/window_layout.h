#pragma once

// A layout: a saved arrangement of whole desks. For each display it was made for, a set of
// panes, each a rectangle in fractions of that display's visible frame, optionally naming the
// application (and a piece of window title) whose window belongs there. Plain values: copying a
// layout copies its panes, and nothing in them refers to live windows.
//
// Also the layout's stored form (one element of the array in "layouts.json"), read leniently,
// and the pane-editing operations the layouts editor changes a layout through.

#include "engine/key_combo.h"
#include "engine/lenient_decoding.h"
#include "engine/placement.h"
#include "engine/screens.h"
#include "engine/uuid.h"
#include "platform/rect.h"
#include "platform/time/clock.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

// An application, as a layout names it.
struct AppRef {
    std::string bundleID; // finds and launches it
    std::string name;     // shown to people

    friend bool operator==(const AppRef&, const AppRef&) = default;

    // {"bundleID": ..., "name": ...}.
    nlohmann::json toJson() const;
    // Nothing unless both keys hold strings.
    static std::optional<AppRef> fromJson(const nlohmann::json& j, const Decoder& d);
};

struct Pane {
    Uuid id;
    int display = 0;      // index into the owning layout's `displays`; never checked here
    UnitRect rect{0, 0, 1, 1};
    std::optional<AppRef> app;                // nothing: an empty pane, which places no window
    std::optional<std::string> titleContains; // nothing: any window of the application
    bool launch = true;                       // launch the application when it is not running
    std::optional<int> stack;                 // front-to-back position when captured, 0 frontmost

    friend bool operator==(const Pane&, const Pane&) = default;

    // A pane as the editing operations make it: fresh id, no application, no title text,
    // launching, no stacking index.
    static Pane fresh(int display, const UnitRect& rect, const UuidSource& newID);

    // The stored form; "app", "titleContains" and "stack" only when they hold something.
    nlohmann::json toJson() const;
    // Strict, key by key: absent or null keys take their defaults, but any key of the wrong type
    // (or an application without both strings, a rectangle without four finite numbers, an id
    // that is no UUID) makes the whole pane unreadable: nothing.
    static std::optional<Pane> fromJson(const nlohmann::json& j, const Decoder& d,
                                        const UuidSource& newID = Uuid::random);
};

// The column-and-row view of one display whose panes tile it exactly.
struct PaneGrid {
    std::vector<double> columns;           // widths, left to right; add up to 1
    std::vector<double> rows;              // heights, top to bottom
    std::vector<std::vector<Pane>> cells;  // cells[row][column]

    friend bool operator==(const PaneGrid&, const PaneGrid&) = default;
};

// The inner edges of one display's panes, to a thousandth, ascending; never the display's border.
struct PaneEdges {
    std::vector<double> vertical;   // x positions of dividing lines that run vertically
    std::vector<double> horizontal; // y positions of dividing lines that run horizontally

    friend bool operator==(const PaneEdges&, const PaneEdges&) = default;
};

struct WindowLayout {
    Uuid id;
    std::string name;
    std::vector<DisplayKey> displays; // as ordered on the desk it was made for
    std::vector<Pane> panes;          // of all displays; the order matters to editing and applying
    bool applyOnConnect = false;      // apply by itself when the connected displays come to match
    std::optional<KeyCombo> shortcut;
    WallTime created{};

    friend bool operator==(const WindowLayout&, const WindowLayout&) = default;

    // ---- Questions ----

    // The panes on one display, in layout order.
    std::vector<Pane> panesOn(int display) const;
    // The display names joined with " + "; "" without displays.
    std::string displaySummary() const;
    // True when `keys` holds the same set of displays and as many of them; order does not matter.
    bool matches(const std::vector<DisplayKey>& keys) const;
    // A window frame as fractions of a visible frame (both top-left), clipped to it and rounded to
    // thousandths; the whole display (0, 0, 1, 1) when they do not meet or `visible` is empty.
    static UnitRect unitRect(const Rect& frame, const Rect& visible);

    // ---- Pane editing ----
    // Each is a pure change of this value. `vertical` true always means the x axis (columns,
    // side-by-side panes); false the y axis. An operation that cannot apply changes nothing.
    // Panes an operation makes get their ids from `newID`.

    // Replaces the display's panes by one column (vertical) or row per fraction, in proportion;
    // the new panes take the applications and title texts of the old ones, in order, and are
    // appended after the panes of the other displays. Nothing changes unless every fraction is a
    // finite number above 0.
    void setSplit(int display, const std::vector<double>& fractions, bool vertical,
                  const UuidSource& newID = Uuid::random);
    // Halves the pane; the new half goes right of it (vertical) or below it, right after it in
    // the list.
    void split(const Uuid& paneID, bool vertical, const UuidSource& newID = Uuid::random);
    // Removes the pane (and any other pane with its id); the first pane of its display that lines
    // up with one whole side of it takes its space, up to the removed pane's far side, else the
    // space stays empty. A neighbour that would then cover another pane does not take it.
    void remove(const Uuid& paneID);
    // Moves every pane edge at `from` to `to`, keeping each pane that touches the edge at least
    // `minimum` wide or high, the edge on the display (0...1), and short of any pane beside the
    // moving ones that it would otherwise run over. When no position keeps all that, or the move
    // would make panes overlap, nothing changes.
    void moveEdge(int display, bool vertical, double from, double to, double minimum);
    // Rebuilds the display's panes from a grid: each cell keeps its id, application, title text,
    // launch flag and stacking index, and is snapped onto its column and row. Nothing changes
    // unless there are exactly rows x columns cells and every band is finite.
    void setGrid(int display, const PaneGrid& grid);
    // Sets one column's width (vertical) or one row's height; the band after it (the one before
    // it, for the last) gives or takes the difference, and both stay at least `minimum`. Nothing
    // changes without a grid, with fewer than two bands, for an index out of range, or when the
    // two bands together are narrower than twice `minimum`.
    void setGridBand(int display, bool vertical, int index, double fraction, double minimum);
    // Halves the last column or row and adds the other half as a new band of empty panes;
    // nothing when the half would be below `minimum`.
    void addGridBand(int display, bool vertical, double minimum, const UuidSource& newID = Uuid::random);
    // Removes the last column or row, with its panes; the band before it grows.
    void removeGridBand(int display, bool vertical);

    PaneEdges edges(int display) const;
    // The display's panes as columns and rows, when they tile it exactly; else nothing.
    std::optional<PaneGrid> grid(int display) const;

    // Typed columns or rows ("1, 2", "50% 50%", "3|1", "2/1"): the positive finite numbers in the
    // order typed, each divided by their sum. Nothing when none is left, the sum overflows or a
    // number is too small beside the others to keep a share above zero.
    static std::optional<std::vector<double>> parseFractions(std::string_view text);
    // Sorted ascending, with values closer than 0.004 to a kept one merged into it.
    static std::vector<double> distinct(std::vector<double> values);

    // ---- Stored form ----

    // The layout object, keys as stored. Writes numbers as they are: use encodeLayouts, which
    // refuses numbers JSON cannot hold.
    nlohmann::json toJson() const;
    // Never rejects an object for its content: each key falls back to its default (counted when
    // the key held something unreadable). Panes that repeat an earlier pane's id get fresh ids,
    // one problem each. Nothing when `j` is not an object. `now` is the creation date of a layout
    // stored without a readable one.
    static std::optional<WindowLayout> fromJson(const nlohmann::json& j, const Decoder& d, WallTime now,
                                                const UuidSource& newID = Uuid::random);
};

std::ostream& operator<<(std::ostream& os, const AppRef& a);
std::ostream& operator<<(std::ostream& os, const Pane& p);

// ---- The layouts document ("layouts.json") ----

struct DecodedLayouts {
    std::vector<WindowLayout> layouts; // the readable layouts, in file order
    int problems = 0;                  // repairs made while reading; above 0: keep a copy of the file
};

// Reads a parsed document: each element that is not an object is skipped with one problem, and a
// layout that repeats an earlier layout's id gets a fresh id, one problem each. Nothing when the
// top level is not an array.
std::optional<LossyArray<WindowLayout>> decodeLayouts(const nlohmann::json& document, const Decoder& d, WallTime now,
                                                      const UuidSource& newID = Uuid::random);
// Reads the document's text. Nothing when the text is not JSON or its top level is not an array:
// the document as a whole is unreadable.
std::optional<DecodedLayouts> decodeLayouts(std::string_view text, WallTime now,
                                            const UuidSource& newID = Uuid::random);

// A document ready to write, or why it cannot be written.
struct EncodedDocument {
    std::string text;  // pretty printed, keys sorted; empty when there is an error
    std::string error; // a sentence for people; empty on success

    bool ok() const { return error.empty(); }
};

// The layouts as the document's text. Refuses (with an error and no text) a layout holding a
// number that is not finite, since JSON cannot hold it and it would be read back as something
// else.
EncodedDocument encodeLayouts(const std::vector<WindowLayout>& layouts);

} // namespace panefit

template <>
struct std::hash<panefit::AppRef> {
    std::size_t operator()(const panefit::AppRef& a) const noexcept;
};
template <>
struct std::hash<panefit::Pane> {
    std::size_t operator()(const panefit::Pane& p) const noexcept;
};
template <>
struct std::hash<panefit::WindowLayout> {
    std::size_t operator()(const panefit::WindowLayout& l) const noexcept;
};
