#pragma once

#include "editor/waveform/WaveformHandles.h"
#include "editor/waveform/WaveformPainter.h"
#include "editor/waveform/WaveformView.h"
#include "processor/QuorvelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace qv
{
/** The arcade screen in the middle of the cabinet: the loaded sample as a glowing trace with its
    trims, loop and fades, zoomable and pannable, with handles the user drags. A drag changes only
    the screen's own copy of a value; the processor gets it on release. */
class CrtWaveform : public juce::Component
{
public:
    /** Called after a handle drag was released (and committed, unless the sample changed under it). */
    std::function<void()> onChange;

    explicit CrtWaveform (QuorvelProcessor& processor);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The glass inside the bezel, in the component's coordinates. */
    juce::Rectangle<float> getScreenArea() const noexcept;

    /** Power-on: 0 just switched on, 1 fully on. startPowerOn goes back to 0; advancePowerOn moves
        on by one tick and tells whether the screen is still warming up. */
    void startPowerOn();
    bool advancePowerOn();
    float getPowerOnProgress() const noexcept { return powerOnProgress; }

    /** The screen paints what the processor held at the last look it was given or took itself:
        show repaints it, follow only when what it shows has changed since its last paint. */
    void show (const ProcessorSnapshot& look);
    void follow (const ProcessorSnapshot& look);

    /** The view after following the processor's current sample. */
    const WaveformView& followSample();
    DragMode getDragMode() const noexcept { return drag.mode; }
    /** Where the handles sit now, a drag's copies included. */
    HandlePositions getHandlePositions();

    juce::TextButton& getZoomInButton() noexcept { return buttons.zoomIn; }
    juce::TextButton& getZoomOutButton() noexcept { return buttons.zoomOut; }
    juce::TextButton& getFitButton() noexcept { return buttons.fit; }

private:
    struct Drag
    {
        DragMode mode = DragMode::none;
        HandleValues values;           // the dragged copies
        uint64_t sampleGeneration = 0; // of the sample the drag began on
    };

    struct Pan
    {
        bool active = false;
        double anchorStart = 0.0;
        float anchorX = 0.0f;
    };

    struct Buttons
    {
        juce::TextButton zoomIn { "+" };
        juce::TextButton zoomOut { "-" };
        juce::TextButton fit { "FIT" };
    };

    /** Holds a look at the processor and brings the view up to its sample. */
    void hold (const ProcessorSnapshot& look);
    /** A new look at the processor, held: for the user's presses, releases and zooms. */
    const ProcessorSnapshot& readProcessor();
    bool isReversed() const;
    HandlePositions locateHandles (const ProcessorSnapshot& shown) const;
    void zoomAroundMiddle (double factor);
    void commit (DragMode mode, const ProcessorSnapshot& now);
    CrtScene makeScene (const ProcessorSnapshot& now) const;

    QuorvelProcessor& processor;
    Drag drag;
    float powerOnProgress = 1.0f;
    Buttons buttons;
    WaveformView view;
    Pan pan;
    ProcessorSnapshot shown;         // the look that paints and mouse moves go by
    std::optional<CrtScene> painted; // the scene of the last paint

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrtWaveform)
};
} // namespace qv
