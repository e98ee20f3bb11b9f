// Who holds a key combination, moving one between holders with the user's consent, presets and
// the user's own map, and the recording state the hot keys follow.

#include "model/model_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::IsEmpty;

// Checks that a key combination moves between placements and layouts without ending up with two
// holders. assign writes a free combination at once, but for one held elsewhere it only stores a
// pending steal, which confirmSteal carries out after checking it again and cancelSteal drops. The
// fixture starts with layout A holding ctrl-D, layout B holding nothing, and default settings.
// Since layouts can have unsaved edits, the tests compare the model in memory with what the files
// hold. The last part follows the recording state, which the shell hears about only as a whole.
const KeyCombo ctrlD(2, KeyCombo::control); // held by no preset
// Taken from the preset's map, which default settings also use, so in a fresh fixture this
// combination belongs to Left Half.
const KeyCombo leftHalfKeys = shortcutPreset::map(ShortcutPreset::sizeUp).at(Placement::leftHalf);

class ModelShortcuts : public ModelFixture {
protected:
    // The layouts must be on disk before makeModel, which reads them. No settings file is written,
    // so a test can use its absence as proof that nothing was saved.
    void SetUp() override
    {
        addLaptop();
        a = sampleLayout("A", ctrlD);
        b = sampleLayout("B");
        writeLayouts({a, b});
        makeModel();
        forget();
    }

    // The id must belong to a layout the model still has, since the lookup is dereferenced
    // directly.
    std::optional<KeyCombo> shortcutOf(const Uuid& id) { return model->layout(id)->shortcut; }
    // Gives nullopt both for a layout without a shortcut and for one that is not in the file.
    std::optional<KeyCombo> shortcutOnDisk(const Uuid& id)
    {
        for (const WindowLayout& l : layoutsOnDisk()) {
            if (l.id == id)
                return l.shortcut;
        }
        return std::nullopt;
    }
    // A placement without a shortcut has no entry in the map, so a missing key reads as nullopt.
    std::optional<KeyCombo> placementOnDisk(Placement p)
    {
        const Settings s = settingsOnDisk();
        auto it = s.shortcuts.find(p);
        return it == s.shortcuts.end() ? std::nullopt : std::optional(it->second);
    }

    // Copies of the layouts as first written. Later changes in the model do not reach them, so the
    // tests use them mainly for their ids.
    WindowLayout a;
    WindowLayout b;
};

TEST_F(ModelShortcuts, OwnersArePlacementsFirstThenLayoutsInOrder)
{
    EXPECT_EQ(model->owner(ctrlD), ShortcutOwner::layout(a.id));
    EXPECT_EQ(model->owner(leftHalfKeys), ShortcutOwner::placement(Placement::leftHalf));
    EXPECT_EQ(model->owner(KeyCombo(3, KeyCombo::control)), std::nullopt);

    WindowLayout twin = *model->layout(b.id);
    twin.shortcut = leftHalfKeys; // a combination held twice, as only a hand-edited file can
    // update takes the shortcut as given, without the question assign would ask, which is how two
    // holders can arise here.
    model->update(twin, std::nullopt);
    EXPECT_EQ(model->owner(leftHalfKeys), ShortcutOwner::placement(Placement::leftHalf));

    EXPECT_EQ(model->title(ShortcutOwner::placement(Placement::leftHalf)), "Left Half");
    EXPECT_EQ(model->title(ShortcutOwner::layout(a.id)), "the \u201CA\u201D layout");
    // An id the model does not know still gets a usable title.
    EXPECT_EQ(model->title(ShortcutOwner::layout(nextID())), "the \u201Cuntitled\u201D layout");
}

TEST_F(ModelShortcuts, AssigningWithoutAConflictWritesAtOnce)
{
    // The holder already has this combination, so there is no one to ask and nothing to save.
    model->assign(leftHalfKeys, ShortcutOwner::placement(Placement::leftHalf)); // its own: equal settings
    EXPECT_FALSE(fileExists("settings.json"));
    EXPECT_THAT(calls, IsEmpty());

    model->assign(KeyCombo(3, KeyCombo::control), ShortcutOwner::placement(Placement::center));
    EXPECT_EQ(placementOnDisk(Placement::center), KeyCombo(3, KeyCombo::control));
    EXPECT_EQ(calls, Strings{"shortcuts"});

    calls.clear();
    model->assign(std::nullopt, ShortcutOwner::layout(a.id)); // clearing never asks
    EXPECT_EQ(model->pendingSteal(), std::nullopt);
    EXPECT_EQ(shortcutOf(a.id), std::nullopt);
    EXPECT_EQ(model->undoTitle(), "Change Shortcut");
    // A layout's shortcut also changes the menu, while the placement above needed only the hot
    // keys.
    EXPECT_EQ(calls, (Strings{"shortcuts", "menu"}));

    // ctrl-D is free by now, as A was cleared above, so finding no owner afterwards shows that the
    // request was dropped.
    model->assign(ctrlD, ShortcutOwner::layout(nextID())); // no such layout: nothing
    EXPECT_EQ(model->owner(ctrlD), std::nullopt);
}

// One kind of move: who holds combo, who asks for it, and the exact diagnostics line once it is
// confirmed.
struct StealCase {
    const char* name;
    // Makes the steal's two owners from the fixture's layout A (holding ctrl-D) and B.
    std::function<std::pair<ShortcutOwner, ShortcutOwner>(const WindowLayout& a, const WindowLayout& b)> owners;
    KeyCombo combo;
    std::string line;
};

class Steal : public ModelShortcuts, public ::testing::WithParamInterface<StealCase> {};

TEST_P(Steal, MovesTheCombinationInMemoryAndInBothFilesAtOnce)
{
    // The table is built before any fixture exists, so the owners are made here, when the layouts
    // have their ids.
    const auto [from, to] = GetParam().owners(a, b);
    const KeyCombo combo = GetParam().combo;
    model->assign(combo, to);
    ASSERT_TRUE(model->pendingSteal());
    EXPECT_EQ(model->pendingSteal()->combo, combo);
    EXPECT_EQ(model->pendingSteal()->to, to);
    EXPECT_EQ(model->pendingSteal()->from, from);
    EXPECT_EQ(model->owner(combo), from); // nothing moves before the answer

    model->confirmSteal();
    EXPECT_EQ(model->pendingSteal(), std::nullopt);
    EXPECT_EQ(model->owner(combo), to);
    EXPECT_EQ(events("shortcut"), Strings{GetParam().line});

    // Whatever a restart reads holds the combination exactly once, with its new owner.
    for (const ShortcutOwner& owner : {from, to}) {
        // Only the new owner may have the combination. In layoutToPlacement that means nullopt for
        // A and ctrl-D for Center.
        const std::optional<KeyCombo> expected = owner == to ? std::optional(combo) : std::nullopt;
        if (owner.isLayout()) {
            EXPECT_EQ(shortcutOf(owner.layoutID()), expected);
            EXPECT_EQ(shortcutOnDisk(owner.layoutID()), expected);
            // The saved version moves together with the one in memory, so the steal does not leave
            // the layout marked as edited.
            EXPECT_FALSE(model->isEdited(owner.layoutID()));
        } else {
            EXPECT_EQ(placementOnDisk(owner.placementValue()), expected);
        }
    }
}

// The first two rows cross between the settings file and the layouts file; in the last, both
// owners live in the layouts file.
INSTANTIATE_TEST_SUITE_P(
    Table, Steal,
    ::testing::Values(
        StealCase{"layoutToPlacement",
                  [](const WindowLayout& a, const WindowLayout&) {
                      return std::pair{ShortcutOwner::layout(a.id), ShortcutOwner::placement(Placement::center)};
                  },
                  ctrlD, "moved KeyCombo(keyCode: 2, modifiers: 262144) from the \u201CA\u201D layout to Center"},
        StealCase{"placementToLayout",
                  [](const WindowLayout&, const WindowLayout& b) {
                      return std::pair{ShortcutOwner::placement(Placement::leftHalf), ShortcutOwner::layout(b.id)};
                  },
                  leftHalfKeys,
                  "moved KeyCombo(keyCode: 123, modifiers: 1835008) from Left Half to the \u201CB\u201D layout"},
        StealCase{"layoutToLayout",
                  [](const WindowLayout& a, const WindowLayout& b) {
                      return std::pair{ShortcutOwner::layout(a.id), ShortcutOwner::layout(b.id)};
                  },
                  ctrlD,
                  "moved KeyCombo(keyCode: 2, modifiers: 262144) from the \u201CA\u201D layout to the \u201CB\u201D "
                  "layout"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelShortcuts, OnlyTheMovedCombinationLeavesASavedVersion)
{
    // A holds ctrl-D in its saved version; the user gives it ctrl-E without saving, then hands
    // ctrl-E to a placement. The saved ctrl-D never moved and must survive, on disk and for Revert.
    const KeyCombo ctrlE(14, KeyCombo::control);
    // ctrl-E is free, so A takes it at once, but only as an edit: the file still says ctrl-D.
    model->assign(ctrlE, ShortcutOwner::layout(a.id));
    ASSERT_TRUE(model->isEdited(a.id));
    model->assign(ctrlE, ShortcutOwner::placement(Placement::center));
    model->confirmSteal();
    EXPECT_EQ(shortcutOf(a.id), std::nullopt);
    EXPECT_EQ(shortcutOnDisk(a.id), ctrlD);
    EXPECT_EQ(placementOnDisk(Placement::center), ctrlE);
    // Reverting goes back to the saved version, which would have lost ctrl-D if the steal had
    // cleared the saved shortcut whatever it was.
    model->revertLayout(a.id);
    EXPECT_EQ(shortcutOf(a.id), ctrlD);

    // A combination only an unsaved edit held was in no file: moving it to another layout
    // leaves both layouts' files as they were.
    const KeyCombo ctrlF(3, KeyCombo::control);
    model->assign(ctrlF, ShortcutOwner::layout(a.id));
    model->assign(ctrlF, ShortcutOwner::layout(b.id));
    model->confirmSteal();
    EXPECT_EQ(shortcutOf(b.id), ctrlF);
    EXPECT_EQ(shortcutOnDisk(a.id), ctrlD);
    // B's new shortcut stays an unsaved edit too, unlike in the Steal table, where the combination
    // was already in A's saved version.
    EXPECT_EQ(shortcutOnDisk(b.id), std::nullopt);
    EXPECT_EQ(model->owner(ctrlF), ShortcutOwner::layout(b.id));
}

// Confirming first clears A and then sets B, each as its own step, so one undo takes back only B's
// part and leaves the combination with nobody.
TEST_F(ModelShortcuts, AMoveBetweenTwoLayoutsIsTwoUndoSteps)
{
    model->assign(ctrlD, ShortcutOwner::layout(b.id));
    model->confirmSteal();
    model->undo();
    EXPECT_EQ(shortcutOf(a.id), std::nullopt); // the clearing step is still there
    EXPECT_EQ(shortcutOf(b.id), std::nullopt);
    EXPECT_EQ(model->undoTitle(), "Change Shortcut");
}

TEST_F(ModelShortcuts, AStaleStealMovesNothing)
{
    // The old owner let go of the combination while the prompt waited.
    model->assign(ctrlD, ShortcutOwner::placement(Placement::center));
    // Works on a copy and hands it to update, so A loses ctrl-D without touching the pending
    // request.
    WindowLayout cleared = *model->layout(a.id);
    cleared.shortcut.reset();
    model->update(cleared, std::nullopt);
    forget();
    // The steal is checked against the current holder when it is confirmed, not only when it was
    // asked for.
    model->confirmSteal();
    EXPECT_EQ(model->pendingSteal(), std::nullopt);
    EXPECT_EQ(model->settings(), Settings());
    EXPECT_THAT(calls, IsEmpty());
    // A refused move is still recorded, so the diagnostics show why the confirmation changed
    // nothing.
    ASSERT_EQ(events("shortcut").size(), 1u);
    EXPECT_THAT(events("shortcut")[0], ::testing::StartsWith("not moved KeyCombo(keyCode: 2, modifiers: 262144)"));

    // The new owner was deleted while the prompt waited.
    model->assign(leftHalfKeys, ShortcutOwner::layout(b.id));
    model->deleteLayout(b.id);
    forget();
    model->confirmSteal();
    // Clearing the old owner before looking for the new one would have left the combination with
    // nobody.
    EXPECT_EQ(model->owner(leftHalfKeys), ShortcutOwner::placement(Placement::leftHalf));
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(ModelShortcuts, CancellingOrAskingAgainReplacesTheRequest)
{
    model->assign(ctrlD, ShortcutOwner::placement(Placement::center));
    // Each request has its own id, so the second can be told from the first even though it
    // concerns the same combination.
    const Uuid first = model->pendingSteal()->id;
    model->assign(ctrlD, ShortcutOwner::placement(Placement::maximize));
    EXPECT_NE(model->pendingSteal()->id, first);
    EXPECT_EQ(model->pendingSteal()->to, ShortcutOwner::placement(Placement::maximize));

    model->cancelSteal();
    EXPECT_EQ(model->pendingSteal(), std::nullopt);
    EXPECT_EQ(model->owner(ctrlD), ShortcutOwner::layout(a.id));
    model->confirmSteal(); // nothing pending: nothing
    EXPECT_THAT(events(), IsEmpty());
}

TEST_F(ModelShortcuts, PresetsKeepTheUsersOwnMapAside)
{
    // One changed placement is enough for the map to match no preset, which makes it the user's
    // own.
    model->assign(KeyCombo(3, KeyCombo::control), ShortcutOwner::placement(Placement::center));
    const ShortcutMap own = model->settings().shortcuts;
    EXPECT_EQ(model->matchedPreset(), std::nullopt);

    // The current map matches no preset, so it is copied to customShortcuts before the preset
    // replaces it.
    model->applyPreset(ShortcutPreset::sizeUp);
    EXPECT_EQ(model->settings().customShortcuts, own);
    EXPECT_EQ(model->settings().preset, "SizeUp");
    EXPECT_EQ(model->matchedPreset(), ShortcutPreset::sizeUp);

    forget();
    model->applyPreset(ShortcutPreset::rectangle); // the map matched a preset: the kept map stays
    // Had the preset's map been kept aside here, the user's own would have been lost on the second
    // switch.
    EXPECT_EQ(model->settings().customShortcuts, own);
    EXPECT_EQ(model->settings().shortcuts, shortcutPreset::map(ShortcutPreset::rectangle));
    EXPECT_EQ(calls, Strings{"shortcuts"});
    EXPECT_EQ(events(), Strings{"settings: changed"});

    model->restoreCustomShortcuts();
    EXPECT_EQ(model->settings().shortcuts, own);
    EXPECT_EQ(model->settings().preset, "Custom");
    EXPECT_EQ(settingsOnDisk(), model->settings());
}

// With no kept map, restoring must not replace the current shortcuts with an empty map.
TEST_F(ModelShortcuts, RestoringWithoutAKeptMapDoesNothing)
{
    model->restoreCustomShortcuts();
    EXPECT_EQ(model->settings(), Settings());
    EXPECT_FALSE(fileExists("settings.json"));
}

// step gets the id of layout A, which only the steps that record for a layout need.
struct RecordingStep {
    std::function<void(AppModel&, const Uuid& layout)> step;
    Strings calls; // what this step adds
};

struct RecordingCase {
    const char* name;
    std::vector<RecordingStep> steps;
};

class Recording : public ModelShortcuts, public ::testing::WithParamInterface<RecordingCase> {};

// Two holders can record, a placement and a layout, and the shell is told only when the first
// starts or the last stops.
TEST_P(Recording, TheShellHearsOnlyTheTurnsOnAndOff)
{
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        // Cleared before each step, so a call that comes too early or too late fails at the step
        // that made it.
        calls.clear();
        GetParam().steps[i].step(*model, a.id);
        EXPECT_EQ(calls, GetParam().steps[i].calls) << "step " << i;
    }
}

// The shared steps expect no calls; a row wraps one in withCalls where it should turn recording on
// or off.
const RecordingStep placementOn{[](AppModel& m, const Uuid&) { m.setRecording(Placement::leftHalf); }, {}};
// Takes the step by value, so the shared constant keeps its empty list for other uses.
RecordingStep withCalls(RecordingStep s, Strings calls)
{
    s.calls = std::move(calls);
    return s;
}
const RecordingStep placementOff{[](AppModel& m, const Uuid&) { m.setRecording(std::nullopt); }, {}};
const RecordingStep layoutOn{[](AppModel& m, const Uuid& id) { m.setRecordingLayout(id); }, {}};
const RecordingStep layoutOff{[](AppModel& m, const Uuid&) { m.setRecordingLayout(std::nullopt); }, {}};
const RecordingStep endAll{[](AppModel& m, const Uuid&) { m.endRecording(); }, {}};

// In handOverBetweenHolders the layout starts recording (true), the placement joins and the layout
// leaves without a call, and only the placement's end gives false. endRecording clears both
// holders with one call, and a second one is silent.
INSTANTIATE_TEST_SUITE_P(
    Table, Recording,
    ::testing::Values(
        RecordingCase{"placementOnAndOff",
                      {withCalls(placementOn, {"recording(true)"}), placementOn,
                       withCalls(placementOff, {"recording(false)"}), placementOff}},
        RecordingCase{"handOverBetweenHolders",
                      {withCalls(layoutOn, {"recording(true)"}), placementOn, layoutOff,
                       withCalls(placementOff, {"recording(false)"})}},
        RecordingCase{"endRecordingStopsBoth",
                      {withCalls(layoutOn, {"recording(true)"}), placementOn,
                       withCalls(endAll, {"recording(false)"}), endAll}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace panefit::testing
