#pragma once

// A model on the simulated laptop display with one layout open in the layout editor's state.

#include "model/layout_editor_state.h"
#include "model/model_fixture.h"

#include <optional>

namespace panefit::testing {

class EditorFixture : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }

    // Stores `layout` as the only one, makes the model and opens the layout in the editor, with
    // the calls of the start forgotten.
    LayoutEditorState& open(const WindowLayout& layout)
    {
        writeLayouts({layout});
        makeModel();
        editor.emplace(*model, layout.id);
        forget();
        return *editor;
    }

    std::optional<LayoutEditorState> editor;
};

} // namespace panefit::testing
