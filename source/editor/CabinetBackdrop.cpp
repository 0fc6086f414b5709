#include "editor/CabinetBackdrop.h"

#include "editor/CabinetLayout.h"
#include "editor/look/Colours.h"

#include <QuorvelArtwork.h>

namespace qv
{
juce::Image loadCabinetArtwork()
{
    return juce::ImageCache::getFromMemory (QuorvelArtwork::cabinet_png, QuorvelArtwork::cabinet_pngSize);
}

float cabinetScale (int width, int height, int designHeight)
{
    return juce::jmax (0.0f, juce::jmin ((float) height / (float) designHeight, (float) width / (float) design::width));
}

juce::Rectangle<int> cabinetArea (int width, int height, int designHeight)
{
    const float scale = cabinetScale (width, height, designHeight);
    const float cabinetWidth = (float) design::width * scale;
    const float cabinetHeight = (float) designHeight * scale;

    // Within a pixel the cabinet fills the window: the window sizes it asks for itself round to
    // whole pixels on one axis.
    const int areaWidth = (float) width - cabinetWidth < 1.0f ? width : juce::roundToInt (cabinetWidth);
    const int areaHeight = (float) height - cabinetHeight < 1.0f ? height : juce::roundToInt (cabinetHeight);
    return { (width - areaWidth) / 2, (height - areaHeight) / 2, areaWidth, areaHeight };
}

int dragFrameThickness (int width) noexcept
{
    return juce::jmax (2, width / 300);
}

void paintCabinet (juce::Graphics& g, int width, int height, int designHeight, const juce::Image& artwork, bool dragHover)
{
    g.fillAll (juce::Colour (colours::background));

    const auto area = cabinetArea (width, height, designHeight);
    if (artwork.isValid())
        g.drawImage (artwork, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, design::width,
                     designHeight);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale ((float) area.getWidth() / (float) design::width)
                            .translated ((float) area.getX(), (float) area.getY()));
        for (const auto& panel : design::panels)
        {
            g.setColour (juce::Colour (panel.colour));
            g.fillRoundedRectangle (panel.bounds.toRectangle().toFloat(), panel.cornerSize);
        }
    }

    if (dragHover)
        paintDragHover (g, width, height);
}

void paintDragHover (juce::Graphics& g, int width, int height)
{
    g.fillAll (colours::withAlpha (colours::cyan, (juce::uint8) 31));
    g.setColour (juce::Colour (colours::cyan));
    g.drawRect (0, 0, width, height, dragFrameThickness (width));
}

// --- The cached backdrop -----------------------------------------------------------------------

CabinetBackdrop::CabinetBackdrop()
    // The artwork is opaque: without an alpha channel it is copied rather than blended.
    : artwork (loadCabinetArtwork().convertedToFormat (juce::Image::RGB))
{}

void CabinetBackdrop::paint (juce::Graphics& g, int width, int height, int designHeight, bool dragHover)
{
    const Shape shape { width, height, designHeight, g.getInternalContext().getPhysicalPixelScaleFactor() };
    if (width < 1 || height < 1 || ! (shape.pixelScale > 0.0f))
        return;

    if (! cached.isValid() || ! (shape == cachedShape))
        paintIntoCache (shape);

    copyCacheInto (g, shape);

    if (dragHover)
        paintDragHover (g, width, height);
}

void CabinetBackdrop::copyCacheInto (juce::Graphics& g, const Shape& shape) const
{
    // One image pixel to each pixel of the screen: a plain copy, never a resampling. The copy goes
    // tile by tile over the tiles being repainted, so that a repaint of a few small controls far
    // apart copies little more than their pixels.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / shape.pixelScale));
    g.setOpacity (1.0f);

    const auto repainted = g.getClipBounds().getIntersection (cached.getBounds());
    for (int y = repainted.getY() / copyTile * copyTile; y < repainted.getBottom(); y += copyTile)
        for (int x = repainted.getX() / copyTile * copyTile; x < repainted.getRight(); x += copyTile)
            copyPart (g, juce::Rectangle<int> (x, y, copyTile, copyTile).getIntersection (cached.getBounds()));
}

void CabinetBackdrop::copyPart (juce::Graphics& g, juce::Rectangle<int> tile) const
{
    if (! g.clipRegionIntersects (tile))
        return;

    // Within a tile the repainted part is most often one rectangle: copied as its bounds, it
    // needs no clipping beyond them.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (tile);
    const auto part = g.getClipBounds();
    g.drawImage (cached, part.getX(), part.getY(), part.getWidth(), part.getHeight(), part.getX(), part.getY(),
                 part.getWidth(), part.getHeight());
}

void CabinetBackdrop::paintIntoCache (const Shape& shape)
{
    // Without an alpha channel: the copy then sets the window's pixels instead of blending them.
    cached = juce::Image (juce::Image::RGB, juce::roundToInt ((float) shape.width * shape.pixelScale),
                          juce::roundToInt ((float) shape.height * shape.pixelScale), false);
    juce::Graphics g (cached);
    g.addTransform (juce::AffineTransform::scale (shape.pixelScale));
    paintCabinet (g, shape.width, shape.height, shape.designHeight, artwork, false);
    cachedShape = shape;
}
} // namespace qv
