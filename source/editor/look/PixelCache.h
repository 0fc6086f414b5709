#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>

namespace qv
{
/** Keeps a component's picture, its children's included, as an image on the screen's pixel grid,
    and copies it pixel for pixel whenever the component is painted again unchanged: a control that
    repaints on every tick of its timer then costs a copy of its pixels while it looks the same.

    Unlike JUCE's own buffering, whose image is drawn scaled onto the grid and so comes out blurred
    where the cabinet is scaled, the image is drawn at the place the component's drawing has on the
    grid, found from the scale of the graphics context and the component's place in its window.

    A repaint of the whole component (its own repaint()) is taken as "the look may have changed":
    the owner's look key, which covers everything its own paint() reads, says whether it did. A
    repaint of a part (a child's) always draws the picture again. Install it with
    setCachedComponentImage, which hands it to the component. Message thread. */
class PixelCache : public juce::CachedComponentImage
{
public:
    /** The look of the owner's own paint(): equal keys, equal pictures. */
    using LookKey = std::function<juce::int64()>;

    PixelCache (juce::Component& owner, LookKey lookKey);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** How many times the picture was drawn into the image (for the tests). */
    int getRenderCount() const noexcept { return renders; }

private:
    /** Where the owner's drawing falls on the pixel grid: its scale, and the fraction of a pixel
        by which its origin lies past a pixel's corner. */
    struct Placement
    {
        float scale = 0.0f;
        juce::Point<float> offset;
        int width = 0, height = 0;

        bool operator== (const Placement& other) const noexcept
        {
            return scale == other.scale && offset == other.offset && width == other.width && height == other.height;
        }
    };

    bool findPlacement (juce::Graphics& g, Placement& placement) const;
    void render (const Placement& placement);

    juce::Component& owner;
    LookKey lookKey;
    juce::Image image;
    Placement rendered;
    juce::int64 renderedKey = 0;
    bool valid = false;
    int renders = 0;
};

/** A float's exact bits, for a look key. */
inline juce::int64 lookBits (float value) noexcept
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return (juce::int64) bits;
}
} // namespace qv
