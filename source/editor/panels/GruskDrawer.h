#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
/** The tray of the lofi character module that opens below the cabinet. It paints the tray, the
    module's header and the title of the missing-file service; the editor adds the controls. */
class GruskDrawer : public juce::Component
{
public:
    GruskDrawer() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GruskDrawer)
};
} // namespace qv
