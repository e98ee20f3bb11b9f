#pragma once

// The Tab walk of a shown, active window offscreen, for suites that link Qt Widgets: the stops
// that Tab or Shift+Tab reach, the controls a walk should reach, and the order it should reach
// them in.

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace panefit::testing {

// Presses `key` (Qt::Key_Tab or Qt::Key_Backtab) `count` times where a person's key would go (the
// focused control, else the active window); the focused widget after each press.
inline std::vector<QWidget*> tabWalk(Qt::Key key, std::size_t count)
{
    std::vector<QWidget*> stops;
    for (std::size_t i = 0; i < count; ++i) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key);
        stops.push_back(QApplication::focusWidget());
    }
    return stops;
}

// The names of `stops`, "-" for no focus.
inline std::vector<std::string> namesOf(const std::vector<QWidget*>& stops)
{
    std::vector<std::string> names;
    for (const QWidget* stop : stops)
        names.push_back(stop ? stop->objectName().toStdString() : "-");
    return names;
}

// The controls in `scope` that a walk should stop at: shown, enabled, taking the focus by Tab
// and not handing it to another widget.
inline std::set<QWidget*> tabStops(const QWidget& scope)
{
    std::set<QWidget*> stops;
    for (QWidget* w : scope.findChildren<QWidget*>())
        if (w->isVisibleTo(&scope) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops.insert(w);
    return stops;
}

// Whether `a` comes before `b` in reading order, by where they lie. Below their nearest common
// holder, the children that hold them are compared (a column is read whole before what stands
// beside it): the upper one first, and on one row (heights overlapping) the one at the leading
// side (the left; the right under right to left). Where those children lie on one another (a
// row laid over another), `a` and `b` themselves are compared that way. A control comes before
// the controls inside it.
inline bool readsBefore(const QWidget& a, const QWidget& b)
{
    if (a.isAncestorOf(&b) || b.isAncestorOf(&a))
        return a.isAncestorOf(&b);
    const QWidget* holder = a.parentWidget();
    while (!holder->isAncestorOf(&b))
        holder = holder->parentWidget();
    const auto childHolding = [holder](const QWidget* w) {
        while (w->parentWidget() != holder)
            w = w->parentWidget();
        return w;
    };
    QRect first = childHolding(&a)->geometry();
    QRect second = childHolding(&b)->geometry();
    if (first.intersects(second)) {
        first = QRect(a.mapTo(holder, QPoint()), a.size());
        second = QRect(b.mapTo(holder, QPoint()), b.size());
    }
    if (first.bottom() < second.top() || second.bottom() < first.top())
        return first.top() < second.top();
    return holder->isRightToLeft() ? first.right() > second.right() : first.left() < second.left();
}

// The steps of a Tab walk of `count` distinct controls that go back against reading order: in
// reading order there is exactly one, from the last control round to the first. A control with
// several stops (links in a text) is one step.
inline std::vector<std::string> stepsBack(const std::vector<QWidget*>& walk, std::size_t count)
{
    std::vector<QWidget*> controls;
    for (QWidget* stop : walk)
        if (controls.empty() || controls.back() != stop)
            controls.push_back(stop);
    if (controls.size() <= count)
        return {"the walk is too short to come round"};
    std::vector<std::string> back;
    for (std::size_t i = 0; i < count; ++i)
        if (!controls[i] || !controls[i + 1] || !readsBefore(*controls[i], *controls[i + 1]))
            back.push_back(namesOf({controls[i]}).front() + " -> " + namesOf({controls[i + 1]}).front());
    return back;
}

// From the focused control, Tab goes round every control of `scope` (tabStops) and no other, in
// reading order, and Shift+Tab goes back over the same stops in the opposite order.
inline ::testing::AssertionResult walksRound(const QWidget& scope)
{
    const std::set<QWidget*> controls = tabStops(scope);
    if (controls.empty())
        return ::testing::AssertionFailure() << "nothing to walk";
    // Twice round at least, a control with several stops (links in a text) counted twice.
    const std::size_t presses = 4 * controls.size();
    const std::vector<QWidget*> forth = tabWalk(Qt::Key_Tab, presses);
    std::string missed, strays;
    for (QWidget* control : controls)
        if (std::find(forth.begin(), forth.end(), control) == forth.end())
            missed += " " + namesOf({control}).front();
    for (QWidget* stop : std::set<QWidget*>(forth.begin(), forth.end()))
        if (!controls.contains(stop))
            strays += " " + namesOf({stop}).front();
    if (!missed.empty() || !strays.empty())
        return ::testing::AssertionFailure() << "Tab misses" << (missed.empty() ? " nothing" : missed) << " and stops at"
                                             << (strays.empty() ? " nothing else" : strays);
    if (const std::vector<std::string> back = stepsBack(forth, controls.size()); controls.size() > 1 && back.size() != 1)
        return ::testing::AssertionFailure() << "Tab goes against reading order at " << ::testing::PrintToString(back)
                                             << " (once, round to the start, is the way round)";
    const std::vector<QWidget*> back = tabWalk(Qt::Key_Backtab, presses);
    const std::vector<std::string> retraced = namesOf({back.begin(), back.end() - 1});
    const std::vector<std::string> expected = namesOf({forth.rbegin() + 1, forth.rend()});
    if (retraced != expected)
        return ::testing::AssertionFailure() << "Shift+Tab goes " << ::testing::PrintToString(retraced) << ", not back over "
                                             << ::testing::PrintToString(expected);
    return ::testing::AssertionSuccess();
}

} // namespace panefit::testing
