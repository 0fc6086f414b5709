#include "editor/look/PixelCache.h"

#include <cmath>

namespace qv
{
namespace
{
/** From the component's coordinates to its window's: each position, then each transform. */
juce::AffineTransform toWindow (const juce::Component& component)
{
    juce::AffineTransform transform;
    for (auto* c = &component; c->getParentComponent() != nullptr; c = c->getParentComponent())
    {
        transform = transform.translated ((float) c->getX(), (float) c->getY());
        if (c->isTransformed())
            transform = transform.followedBy (c->getTransform());
    }
    return transform;
}
} // namespace

PixelCache::PixelCache (juce::Component& ownerToKeep, LookKey key) : owner (ownerToKeep), lookKey (std::move (key)) {}

bool PixelCache::invalidate (const juce::Rectangle<int>&)
{
    valid = false;
    return true;
}

void PixelCache::releaseResources()
{
    image = {};
    valid = false;
}

bool PixelCache::findPlacement (juce::Graphics& g, Placement& placement) const
{
    // A window is painted at a whole pixel of the screen, scaled uniformly: the component's origin
    // then lies where the scale takes its place in the window.
    const auto transform = toWindow (owner);
    if (transform.mat01 != 0.0f || transform.mat10 != 0.0f || transform.mat00 != transform.mat11
        || ! (transform.mat00 > 0.0f))
        return false;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale > 0.0f))
        return false;

    const float windowScale = scale / transform.mat00;
    const float x = transform.getTranslationX() * windowScale;
    const float y = transform.getTranslationY() * windowScale;
    placement.scale = scale;
    placement.offset = { x - std::floor (x), y - std::floor (y) };
    placement.width = (int) std::ceil (placement.offset.x + (float) owner.getWidth() * scale);
    placement.height = (int) std::ceil (placement.offset.y + (float) owner.getHeight() * scale);
    return placement.width > 0 && placement.height > 0;
}

void PixelCache::render (const Placement& placement)
{
    image = juce::Image (juce::Image::ARGB, placement.width, placement.height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (placement.scale).translated (placement.offset));
    owner.paintEntireComponent (g, true);

    rendered = placement;
    renderedKey = lookKey();
    valid = true;
    ++renders;
}

void PixelCache::paint (juce::Graphics& g)
{
    Placement placement;
    if (! findPlacement (g, placement))
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    if (! valid || ! (placement == rendered) || lookKey() != renderedKey || ! image.isValid())
        render (placement);

    // Each image pixel onto one pixel of the screen: the transform leaves a whole-pixel shift,
    // which the lowest resampling quality copies instead of interpolating float rounding.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (
        image,
        juce::AffineTransform::translation (-placement.offset.x, -placement.offset.y).scaled (1.0f / placement.scale));
}
} // namespace qv
