#pragma once

// Who holds a key combination: a placement, through the settings' shortcut map, or a layout, by
// id, through its own shortcut. And a move of a combination from one holder to another that
// waits for the user's answer.

#include "engine/key_combo.h"
#include "engine/placement.h"
#include "engine/uuid.h"

#include <functional>
#include <ostream>
#include <variant>

namespace panefit {

class ShortcutOwner {
public:
    static ShortcutOwner placement(Placement p) { return ShortcutOwner(p); }
    static ShortcutOwner layout(Uuid id) { return ShortcutOwner(id); }

    bool isPlacement() const { return std::holds_alternative<Placement>(m_value); }
    bool isLayout() const { return std::holds_alternative<Uuid>(m_value); }
    // Only meaningful for the matching kind.
    Placement placementValue() const { return std::get<Placement>(m_value); }
    const Uuid& layoutID() const { return std::get<Uuid>(m_value); }

    friend bool operator==(const ShortcutOwner&, const ShortcutOwner&) = default;

private:
    explicit ShortcutOwner(std::variant<Placement, Uuid> value) : m_value(value) {}
    std::variant<Placement, Uuid> m_value;
};

std::ostream& operator<<(std::ostream& os, const ShortcutOwner& owner);

struct ShortcutSteal {
    Uuid id; // tells one request from the next
    KeyCombo combo;
    ShortcutOwner to;   // the holder that asked for the combination
    ShortcutOwner from; // the holder that has it now

    friend bool operator==(const ShortcutSteal&, const ShortcutSteal&) = default;
};

} // namespace panefit

template <>
struct std::hash<panefit::ShortcutOwner> {
    std::size_t operator()(const panefit::ShortcutOwner& o) const noexcept
    {
        if (o.isPlacement())
            return std::hash<int>{}(static_cast<int>(o.placementValue()));
        return std::hash<panefit::Uuid>{}(o.layoutID()) ^ 0x5bd1e995u;
    }
};
