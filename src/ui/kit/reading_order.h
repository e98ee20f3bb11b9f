#pragma once

// Tab and Shift+Tab in reading order. Qt walks a window's focus chain, which follows the order
// its widgets were made in: a pane or page built after the controls below it would be reached
// last, and one rebuilt later moves to the end again. This walk reads the order from where the
// controls stand instead, at every press, so it holds however often a view is rebuilt.
//
// Reading order goes block by block. The children of a widget that hold stops are its blocks:
// the upper block first; blocks on one row (their heights overlap) from the leading side (the
// left; the right under right to left); each block read to its end before the next. Blocks that
// lie on one another (a row of dots laid over a row of buttons) are read as one, their stops by
// where each lies. So a column beside a page is read whole before the page.

class QWidget;

namespace panefit::ui {

// Moves the focus from the focused control in `scope` to the next stop (the previous, when not
// `next`) in reading order, round at the ends, and scrolls it into view; a control that is no
// stop (hidden just now, or taking the focus by click only) counts where it lies. A stop is a
// shown, enabled descendant of `scope` that takes the focus by Tab and hands it to no proxy.
// A lone stop keeps the focus. False, and nothing done, when `scope` holds no stop to go to.
// For a window's (or a sheet's) focusNextPrevChild.
bool focusNextInReadingOrder(QWidget& scope, bool next);

// Moves the focus to the first stop of `scope` in reading order, as a Tab into it would, and
// scrolls it into view. False, and nothing done, when `scope` holds no stop.
bool focusFirstInReadingOrder(QWidget& scope);

} // namespace panefit::ui
