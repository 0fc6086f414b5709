#include "editor/QuorvelEditor.h"

#include "editor/CabinetBackdrop.h"
#include "editor/look/Colours.h"
#include "editor/look/Fonts.h"
#include "editor/waveform/WaveformPainter.h"
#include "processor/QuorvelProcessor.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr double shortFadeMs = 2000.0;
// The information line keeps at least the start of the sample's name beside the longest status.
constexpr int minimumInfoWidth = 120;
constexpr int screenTextGap = 10;

/** Where the texts over the screen go: the band its own marks leave free, on the canvas. */
juce::Rectangle<int> screenTextBand()
{
    return crtFreeTopBand (design::waveform.w, design::waveform.h).translated (design::waveform.x, design::waveform.y);
}
} // namespace

QuorvelEditor::QuorvelEditor (QuorvelProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      libraryPanel (processorToUse),
      waveform (processorToUse),
      coreMedallion (processorToUse),
      knobs (makeKnobs (processorToUse, std::make_index_sequence<design::knobs.size()>())),
      switches (makeSwitches (processorToUse, std::make_index_sequence<design::switches.size()>()))
{
    setLookAndFeel (&lookAndFeel);

    // The artwork is opaque: without an alpha channel it is copied rather than blended, which
    // matters because every repaint of the screen repaints the artwork behind it.
    cabinetImage = loadCabinetArtwork().convertedToFormat (juce::Image::RGB);
    addAndMakeVisible (content);

    setupLabels();
    addChildren();

    for (auto* button :
         { &buttons.prevPreset, &buttons.nextPreset, &buttons.savePreset, &buttons.tokenSlot, &buttons.saveMeta,
           &buttons.loop, &buttons.drawerToggle, &buttons.fadeInCurve, &buttons.fadeOutCurve, &buttons.reverse,
           &buttons.locateFile, &buttons.locateFolder, &buttons.searchLibrary })
        styleButton (*button);

    buttons.drawerToggle.setComponentID ("gruskDrawerToggle");
    buttons.fadeInCurve.setComponentID ("fadeInCurve");
    buttons.fadeOutCurve.setComponentID ("fadeOutCurve");
    buttons.tokenSlot.setComponentID (ArcadeLookAndFeel::tokenSlotId);
    setupSlider (sliders.rootNote, 0.0, 127.0, 1.0, {});
    sliders.rootNote.setComponentID ("rootNote");
    buttons.reverse.setComponentID ("reverseOn_toggle");
    // The fields reach as far as a drag on the screen does, so that they show every fade; the
    // skew keeps the short fades, the usual ones, on the first half of the bar.
    for (auto* fade : { &sliders.fadeIn, &sliders.fadeOut })
    {
        setupSlider (*fade, 0.0, handles::maximumFadeMs, 1.0, " ms");
        fade->setSkewFactorFromMidPoint (shortFadeMs);
    }

    installCommandHandlers();
    setupMissingSampleService();
    sessionDrop = makeSessionDropCallbacks();

    setupSizing();
    setGruskDrawerOpen (processor.getGruskDrawerOpen());

    // Seeded with what is loaded now, so that opening the window does not replay the power-on.
    const auto view = processor.takeSnapshot();
    watch = { view.sampleState, view.sampleGeneration };
    refreshFromProcessor();

    hostKeys.followHierarchy();
    startTimer (tickMs);
}

QuorvelEditor::~QuorvelEditor()
{
    setLookAndFeel (nullptr);
}

juce::StringArray QuorvelEditor::optionTexts (const design::SwitchSpec& spec)
{
    juce::StringArray texts;
    for (const char* option : spec.options)
        if (option != nullptr)
            texts.add (option);
    return texts;
}

// --- Construction ------------------------------------------------------------------------------

void QuorvelEditor::setupLabel (juce::Label& label, const juce::String& text, float fontHeight, bool bold)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (fontHeight, bold));
    label.setColour (juce::Label::textColourId, juce::Colour (colours::white));
    label.setInterceptsMouseClicks (false, false);
    content.addAndMakeVisible (label);
}

void QuorvelEditor::setupLabels()
{
    setupLabel (labels.version, "v" + juce::String (JucePlugin_VersionString), 15.0f, true);
    setupLabel (labels.status, "INSERT SAMPLE", 12.0f, true);
    setupLabel (labels.prize, "PRIZE COUNTER", 16.0f, true);
    setupLabel (labels.info, {}, 12.0f, false);
    setupLabel (labels.voices, {}, 12.0f, true);
    setupLabel (labels.rootSource, {}, 11.0f, true);

    // Cut with an ellipsis rather than squeezed: the status line stands right beside it.
    labels.info.setMinimumHorizontalScale (1.0f);
    labels.version.setJustificationType (juce::Justification::centredRight);
    labels.prize.setJustificationType (juce::Justification::centred);
    labels.prize.setColour (juce::Label::textColourId, juce::Colour (colours::amber));
    labels.voices.setJustificationType (juce::Justification::centredRight);
    labels.rootSource.setJustificationType (juce::Justification::centred);
    labels.rootSource.setColour (juce::Label::textColourId, juce::Colour (colours::amber));
}

void QuorvelEditor::setupSlider (juce::Slider& slider, double minimum, double maximum, double step,
                                 const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setRange (minimum, maximum, step);
    slider.setTextValueSuffix (suffix);
    slider.setScrollWheelEnabled (false);
    content.addAndMakeVisible (slider);
}

void QuorvelEditor::styleButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (colours::background));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (colours::white));
}

juce::Component& QuorvelEditor::parentFor (design::Parent parent) noexcept
{
    return parent == design::Parent::drawer ? static_cast<juce::Component&> (gruskDrawer) : content;
}

void QuorvelEditor::addChildren()
{
    for (auto* button :
         { &buttons.prevPreset, &buttons.nextPreset, &buttons.savePreset, &buttons.tokenSlot, &buttons.saveMeta,
           &buttons.loop, &buttons.drawerToggle, &buttons.fadeInCurve, &buttons.fadeOutCurve, &buttons.reverse })
        content.addAndMakeVisible (*button);

    content.addAndMakeVisible (libraryPanel);
    content.addAndMakeVisible (waveform);
    content.addAndMakeVisible (gruskDrawer);

    for (size_t i = 0; i < knobs.size(); ++i)
        parentFor (design::knobs[i].parent).addAndMakeVisible (knobs[i]);
    for (size_t i = 0; i < switches.size(); ++i)
        parentFor (design::switches[i].parent).addAndMakeVisible (switches[i]);

    gruskDrawer.addAndMakeVisible (coreMedallion);
    for (auto* button : { &buttons.locateFile, &buttons.locateFolder, &buttons.searchLibrary })
        gruskDrawer.addAndMakeVisible (*button);
}

void QuorvelEditor::setupSizing()
{
    // The stored scale is read before the resize limits are set: setting them resizes the still
    // empty editor, and that layout stores a scale of its own.
    const float scale = juce::jlimit (minScale, maxScale, processor.getGuiScale());

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double) design::width / (double) design::closedHeight);

    setSize ((int) ((float) design::width * scale), (int) ((float) design::closedHeight * scale));
}

// --- Scaling and the drawer --------------------------------------------------------------------

void QuorvelEditor::applyScale()
{
    const float fromSize = getWidth() >= 1 ? (float) getWidth() / (float) design::width : processor.getGuiScale();
    const float scale = juce::jlimit (minScale, maxScale, fromSize);
    const int designHeight = getDesignHeight();

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double) design::width / (double) designHeight);

    setBounds (getX(), getY(), (int) std::nearbyint ((float) design::width * scale),
               (int) std::nearbyint ((float) designHeight * scale));

    content.setBounds (0, 0, design::width, designHeight);
    content.setTransform (juce::AffineTransform::scale (scale));
    repaint();
}

void QuorvelEditor::setFileChooserLauncher (const FileChooserSlot::Launcher& launcher)
{
    choosers.file.setLauncher (launcher);
    choosers.missingSample.setLauncher (launcher);
    libraryPanel.setFileChooserLauncher (launcher);
}

void QuorvelEditor::setGruskDrawerOpen (bool open)
{
    buttons.drawerToggle.setToggleState (open, juce::dontSendNotification);
    buttons.drawerToggle.setButtonText (open ? "HIDE GRUSK" : "SHOW GRUSK");

    if (open == drawer.open && getHeight() >= 1)
        return;

    drawer.open = open;
    processor.setGruskDrawerOpen (open);
    gruskDrawer.setVisible (false);

    if (open)
    {
        drawer.alpha = 0.0f;
        applyScale();
        gruskDrawer.setAlpha (0.0f);
        gruskDrawer.setVisible (true);
    }
    else
    {
        drawer.alpha = 1.0f;
        applyScale();
    }
}

// --- Painting and layout -----------------------------------------------------------------------

void QuorvelEditor::paint (juce::Graphics& g)
{
    paintCabinet (g, getWidth(), getHeight(), getDesignHeight(), cabinetImage, dragHover);
}

void QuorvelEditor::resized()
{
    const int designHeight = getDesignHeight();

    // A host that imposes a shape of its own gets the whole cabinet centred, drawn as in a window
    // of the cabinet's proportions.
    const auto area = cabinetArea (getWidth(), getHeight(), designHeight);
    const float scale = cabinetScale (area.getWidth(), area.getHeight(), designHeight);

    // An empty editor (before its first sizing, or collapsed by a host) has no scale to remember.
    if (! (scale > 0.0f))
        return;

    processor.setGuiScale (scale);
    content.setTransform (juce::AffineTransform::scale (scale).translated ((float) area.getX(), (float) area.getY()));
    content.setBounds (0, 0, design::width, designHeight);
    content.setInterceptsMouseClicks (false, true);
    layOutChildren();
}

void QuorvelEditor::layOutScreenTexts()
{
    const auto band = screenTextBand();
    const auto status = labels.status.placeIn (band, band.getWidth() - minimumInfoWidth - screenTextGap);
    labels.status.setBounds (status);

    // A second line of the status lies below the information line's row.
    const int infoRight = labels.status.getFirstLineLeft() - screenTextGap;
    labels.info.setBounds (band.getX(), band.getY(), juce::jmax (0, infoRight - band.getX()), StatusLine::rowHeight);
}

void QuorvelEditor::parentHierarchyChanged()
{
    hostKeys.followHierarchy();
}

void QuorvelEditor::layOutChildren()
{
    const std::pair<juce::Component*, design::Rect> placed[] = {
        { &labels.version, design::versionLabel },
        { &buttons.prevPreset, design::prevPreset },
        { &labels.prize, design::prizeLabel },
        { &buttons.nextPreset, design::nextPreset },
        { &buttons.savePreset, design::savePreset },
        { &libraryPanel, design::libraryPanel },
        { &waveform, design::waveform },
        { &labels.voices, design::voicesLabel },
        { &buttons.tokenSlot, design::tokenSlot },
        { &sliders.rootNote, design::rootNoteSlider },
        { &labels.rootSource, design::rootSourceLabel },
        { &sliders.fadeIn, design::fadeInSlider },
        { &buttons.fadeInCurve, design::fadeInCurve },
        { &sliders.fadeOut, design::fadeOutSlider },
        { &buttons.fadeOutCurve, design::fadeOutCurve },
        { &buttons.saveMeta, design::saveMeta },
        { &buttons.loop, design::loop },
        { &buttons.reverse, design::reverse },
        { &buttons.drawerToggle, design::drawerToggle },
        { &gruskDrawer, design::gruskDrawer },
        { &buttons.locateFile, design::locateFile },
        { &buttons.locateFolder, design::locateFolder },
        { &buttons.searchLibrary, design::searchLibrary },
        { &coreMedallion, design::coreMedallion },
    };

    for (const auto& [component, bounds] : placed)
        component->setBounds (bounds.toRectangle());
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setBounds (design::knobs[i].bounds.toRectangle());
    for (size_t i = 0; i < switches.size(); ++i)
        switches[i].setBounds (design::switches[i].bounds.toRectangle());

    layOutScreenTexts();
    gruskDrawer.setVisible (drawer.open);
    gruskDrawer.setAlpha (drawer.alpha);

    for (auto* label : std::initializer_list<juce::Label*> { &labels.info, &labels.status, &labels.voices,
                                                             &labels.rootSource, &labels.version })
        label->toFront (false);
}
} // namespace qv

// The processor creates its editor here, in the editor's layer, so that the processor's own
// sources never reach up to the editor.
juce::AudioProcessorEditor* qv::QuorvelProcessor::createEditor()
{
    return new QuorvelEditor (*this);
}
