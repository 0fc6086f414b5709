#pragma once

// Shared pieces of the editor tests: finding children, painting components into images, reading
// pixels with a tolerance, counting host gestures and running the message loop.
#include "editor/QuorvelEditor.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace qv::test
{
/** The processor's editor, which is always the cabinet. */
inline std::unique_ptr<QuorvelEditor> openEditor (QuorvelProcessor& processor)
{
    return std::unique_ptr<QuorvelEditor> (dynamic_cast<QuorvelEditor*> (processor.createEditor()));
}

/** The first component with this id anywhere below (and including) root. */
inline juce::Component* findById (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findById (*child, id))
            return found;
    return nullptr;
}

/** Every component of type T below root, in depth-first order. */
template <typename T>
std::vector<T*> findAll (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
        const auto below = findAll<T> (*child);
        found.insert (found.end(), below.begin(), below.end());
    }
    return found;
}

/** Where a component lies on the editor's design canvas, whichever region of the cabinet holds it. */
inline juce::Rectangle<int> boundsOnCanvas (QuorvelEditor& editor, juce::Component& component)
{
    return editor.getContent().getLocalArea (component.getParentComponent(), component.getBounds());
}

/** The child of the canvas that is, or holds, the component: what the canvas paints it with. */
inline juce::Component* canvasChildHolding (QuorvelEditor& editor, juce::Component& component)
{
    auto* child = &component;
    while (child != nullptr && child->getParentComponent() != &editor.getContent())
        child = child->getParentComponent();
    return child;
}

/** The cabinet's own texts: the labels on the canvas and on its regions (the preset bar, the texts
    over the screen, the edit row), not those inside a widget. */
inline std::vector<juce::Label*> cabinetLabels (QuorvelEditor& editor)
{
    std::vector<juce::Label*> labels;
    for (auto* label : findAll<juce::Label> (editor.getContent()))
    {
        auto* parent = label->getParentComponent();
        if (parent == &editor.getContent() || dynamic_cast<PresetBar*> (parent) != nullptr
            || dynamic_cast<StatusLines*> (parent) != nullptr || dynamic_cast<EditRow*> (parent) != nullptr)
            labels.push_back (label);
    }
    return labels;
}

/** The first text button below root that reads this text; a failure, and a spare button, without one. */
inline juce::TextButton& buttonNamed (juce::Component& root, const juce::String& text)
{
    for (auto* button : findAll<juce::TextButton> (root))
        if (button->getButtonText() == text)
            return *button;
    ADD_FAILURE() << "no button " << text;
    static juce::TextButton none;
    return none;
}

/** The component and its children painted into an image of its own size, as the screen would show them. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Paints with a fresh look-and-feel into an image of the given size over an opaque colour. */
template <typename Paint>
juce::Image paintInto (int width, int height, juce::Colour background, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return image;
}

/** The largest difference of the red, green and blue channels. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    const auto actual = image.getPixelAt (x, y);
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** Counts the begin and end of host gestures on one parameter, and the deepest nesting seen. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    int begins = 0;
    int ends = 0;
    int deepest = 0;
    int valueChangesInsideGestures = 0;
    int valueChangesOutsideGestures = 0;

private:
    void parameterValueChanged (int, float) override
    {
        (open > 0 ? valueChangesInsideGestures : valueChangesOutsideGestures)++;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++begins;
            deepest = juce::jmax (deepest, ++open);
        }
        else
        {
            ++ends;
            --open;
        }
    }

    juce::AudioProcessorParameter& parameter;
    int open = 0;
};

/** Runs the message loop (timers and asynchronous updates) for a while. */
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds or the time is up; whether it holds. */
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        runMessageLoop (5);
    }
    return true;
}

/** A mouse event on a component at a point of its own, with the number of clicks given. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, int clicks)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, position, now, clicks, false);
}

/** Sets a parameter to a plain value as the host would, with a gesture. */
inline void setPlainValue (QuorvelProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    parameter->endChangeGesture();
}

inline float plainValue (QuorvelProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace qv::test
