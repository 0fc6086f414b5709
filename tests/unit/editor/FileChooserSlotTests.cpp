/*
 * Exercises a slot that passes file requests to a replaceable launcher, with a launcher that opens
 * no dialog. Each test launches through the slot, then calls a stored answer by index at the
 * moment a dialog would close. Since the stored answers outlive the slot, one can also be fired
 * after a newer launch or after the slot is destroyed.
 */
#include "editor/FileChooserSlot.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A launcher that keeps every request and its answer, to answer later as a closing dialog would. */
struct HeldDialogs
{
    std::vector<qv::FileChooserRequest> requests;
    std::vector<qv::FileChooserSlot::Answer> answers;

    qv::FileChooserSlot::Launcher launcher()
    {
        // The lambda captures this, so the HeldDialogs must outlive any launch made through it.
        // Both vectors grow together: answers[i] belongs to requests[i].
        return [this] (const qv::FileChooserRequest& request, qv::FileChooserSlot::Answer answer) {
            requests.push_back (request);
            answers.push_back (std::move (answer));
        };
    }
};
} // namespace

TEST (FileChooserSlot, answersTheLaunchWithTheChosenFileOrNothingWhenCancelled)
{
    HeldDialogs dialogs;
    qv::FileChooserSlot slot;
    slot.setLauncher (dialogs.launcher());

    std::vector<juce::File> chosen;
    slot.launch ({ "Save prize", juce::File(), "*.quorvel", juce::FileBrowserComponent::saveMode },
                 [&] (const juce::File& file) { chosen.push_back (file); });

    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Save prize");
    EXPECT_EQ (dialogs.requests[0].patterns, "*.quorvel");
    EXPECT_EQ (dialogs.requests[0].flags, juce::FileBrowserComponent::saveMode);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a.quorvel");
    dialogs.answers[0](file);
    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0], file);

    slot.launch ({ "Insert sample", {}, "*.wav", 0 }, [&] (const juce::File& f) { chosen.push_back (f); });
    // An empty File stands for a cancelled dialog. The callback still runs, so chosen grows to two
    // entries.
    dialogs.answers[1](juce::File());
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_EQ (chosen[1], juce::File());
}

TEST (FileChooserSlot, aNewLaunchOrTheSlotsEndDropsThePendingAnswer)
{
    HeldDialogs dialogs;
    int firstAnswers = 0;
    int secondAnswers = 0;
    {
        // The inner scope ends the slot while answers[1] is still pending; the counters live
        // outside it, so they can be read afterwards.
        qv::FileChooserSlot slot;
        slot.setLauncher (dialogs.launcher());
        slot.launch ({}, [&] (const juce::File&) { ++firstAnswers; });
        slot.launch ({}, [&] (const juce::File&) { ++secondAnswers; });

        dialogs.answers[0](juce::File ("/tmp/x.wav"));
        EXPECT_EQ (firstAnswers, 0);
    }
    dialogs.answers[1](juce::File ("/tmp/x.wav"));
    EXPECT_EQ (secondAnswers, 0);
}
