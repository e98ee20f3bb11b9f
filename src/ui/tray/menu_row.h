#pragma once

// What one custom row of Panefit's menus shows: an icon slot (a named symbol or a template
// image), the title (bold or tinted on request), an optional second line, and a part at the right
// edge: key caps or a short text. Plain values; a menu registers one per action (MenuRows).

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace panefit {

struct MenuTrailing {
    enum class Kind { none, keys, text };
    Kind kind = Kind::none;
    std::vector<QString> keys; // one label per key cap, for `keys`
    QString text;              // for `text`

    static MenuTrailing none() { return {}; }
    static MenuTrailing caps(std::vector<QString> labels) { return {Kind::keys, std::move(labels), {}}; }
    static MenuTrailing label(QString s) { return {Kind::text, {}, std::move(s)}; }

    friend bool operator==(const MenuTrailing&, const MenuTrailing&) = default;
};

struct MenuRow {
    QString title;
    std::optional<QString> subtitle;
    // A symbol of Panefit's set, drawn in the icon slot; wins over `image`.
    std::optional<QString> symbol;
    // A template image (only its alpha counts), tinted with the row's text colour.
    QImage image;
    // Colours of a two-tone symbol: the first paints the symbol's ink, the second its backdrop.
    std::vector<QColor> symbolColors;
    MenuTrailing trailing;
    bool bold = false;
    // The title's colour; a tinted title is also bold.
    std::optional<QColor> tint;
    // Replaces the spoken form of the trailing part.
    std::optional<QString> spokenTrailing;
};

} // namespace panefit
