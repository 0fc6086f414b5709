#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
class QuorvelProcessor;

/** The round "9.31 CORE" badge of the character module: dim while "lofiOn" is off, pink with a
    glow while it is on, and a short pulse of the glow when it switches. Clicks pass through it. */
class CoreMedallion : public juce::Component,
                      private juce::Timer
{
public:
    static constexpr int tickMs = 33;

    explicit CoreMedallion (QuorvelProcessor& processor);

    void paint (juce::Graphics& g) override;

    bool isShowingOn() const noexcept { return wasOn; }
    /** The pulse, 1 when "lofiOn" has just changed, falling by 0.035 a tick. */
    float getFlash() const noexcept { return flash; }

    /** One tick: notices a change of "lofiOn" and lets the pulse fade. */
    void tick();

private:
    void timerCallback() override;
    bool readOn() const;

    QuorvelProcessor& processor;
    bool wasOn = false;
    float flash = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoreMedallion)
};
} // namespace qv
