#include "editor/QuorvelEditor.h"

#include "editor/FileDrop.h"
#include "editor/look/CabinetStyle.h"
#include "processor/Parameters.h"
#include "processor/QuorvelProcessor.h"

#include <cmath>

namespace qv
{
namespace
{
constexpr int tokenSlotTicks = 9;

} // namespace

static_assert (switchTextsComplete (QuorvelEditor::switchTable), "a switch row without its segment texts");

QuorvelEditor::QuorvelEditor (QuorvelProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      presetBar (processorToUse, fileChooser, statusLines),
      editRow (processorToUse, statusLines),
      libraryPanel (processorToUse),
      waveform (processorToUse),
      gruskDrawer (processorToUse, statusLines),
      knobs (makeKnobs (processorToUse, knobTable)),
      switches (makeSwitches (processorToUse, switchTable))
{
    setLookAndFeel (&lookAndFeel);
    // The backdrop covers the whole window: nothing behind it need be painted.
    setOpaque (true);
    addAndMakeVisible (content);
    addChildren();
    installHandlers();
    sessionDrop = makeSessionDropCallbacks();

    setupSizing();
    setGruskDrawerOpen (processor.getGruskDrawerOpen());

    // Seeded with what is loaded now, so that opening the window does not replay the power-on.
    tickView = processor.takeSnapshot();
    watch = { tickView.sampleState, tickView.sampleGeneration };
    refreshFrom (tickView);

    hostKeys.followHierarchy();
    startTimer (tickMs);
}

// The look-and-feel is a member and is destroyed before the Component base, so the editor lets go
// of it first; JUCE asserts when a look-and-feel is destroyed while a component still uses it.
QuorvelEditor::~QuorvelEditor()
{
    setLookAndFeel (nullptr);
}

// --- Construction ------------------------------------------------------------------------------

void QuorvelEditor::addChildren()
{
    content.addAndMakeVisible (libraryPanel);
    content.addAndMakeVisible (waveform);
    // In front of the screen, so that its texts lie over it.
    content.addAndMakeVisible (statusLines);
    content.addAndMakeVisible (presetBar);
    content.addAndMakeVisible (editRow);

    setupCabinetLabel (content, versionLabel, "v" + juce::String (JucePlugin_VersionString), 15.0f, true);
    versionLabel.setJustificationType (juce::Justification::centredRight);

    for (auto* button : { &tokenSlotButton, &drawerToggleButton })
    {
        styleCabinetButton (*button);
        content.addAndMakeVisible (*button);
    }
    drawerToggleButton.setComponentID ("gruskDrawerToggle");
    tokenSlotButton.setComponentID (ArcadeLookAndFeel::tokenSlotId);

    for (auto& knob : knobs)
        content.addAndMakeVisible (knob);
    for (auto& segmentSwitch : switches)
        content.addAndMakeVisible (segmentSwitch);
    content.addAndMakeVisible (gruskDrawer);
}

void QuorvelEditor::installHandlers()
{
    statusLines.refreshControls = [this] { refreshFromProcessor(); };
    presetBar.onSampleReplaced = [this] { claimSampleChange(); };
    editRow.onFadeChanged = [this] { waveform.show (processor.takeSnapshot()); };
    editRow.onMetadataSaved = [this] { libraryPanel.rebuildRows(); };

    tokenSlotButton.onClick = [this] { chooseAndInsertToken(); };
    drawerToggleButton.onClick = [this] { setGruskDrawerOpen (! drawer.open); };

    libraryPanel.onLoad = [this] (const juce::File& file) { loadToken (file); };
    libraryPanel.onStatus = [this] (const juce::String& text) { statusLines.write (text, false); };
    libraryPanel.onErrorStatus = [this] (const juce::String& text) { statusLines.write (text, true); };
    // Collecting reloads the sample from its copy; the panel writes its message after this.
    libraryPanel.onSampleReplaced = [this] {
        claimSampleChange();
        refreshFromProcessor();
    };
    waveform.onChange = [this] { refreshFromProcessor(); };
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

    // This calls resized() at once, so all children must exist by now. Sizes are cut to whole
    // pixels: a scale of 0.5 gives 710 by 447.
    setSize ((int) ((float) design::width * scale), (int) ((float) design::closedHeight * scale));
}

// --- Scaling and the drawer --------------------------------------------------------------------

void QuorvelEditor::applyScale()
{
    // The width alone decides the scale, since the height is about to follow from it. An editor
    // without a width yet falls back on the stored scale.
    const float fromSize = getWidth() >= 1 ? (float) getWidth() / (float) design::width : processor.getGuiScale();
    const float scale = juce::jlimit (minScale, maxScale, fromSize);
    const int designHeight = getDesignHeight();

    // The aspect differs with the drawer, about 1.59 closed and 1.28 open. With the old ratio left
    // in place, the next drag of the window's edge would force the height back to the other shape.
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double) design::width / (double) designHeight);

    // Rounding matters because the width has been turned into a scale and back: a result just
    // under 1000 would lose a pixel if it were cut. At scale 1 the window goes from 1421 by 895 to
    // 1421 by 1107 when the drawer opens.
    setBounds (getX(), getY(), (int) std::nearbyint ((float) design::width * scale),
               (int) std::nearbyint ((float) designHeight * scale));

    content.setBounds (0, 0, design::width, designHeight);
    content.setTransform (juce::AffineTransform::scale (scale));
    repaint();
}

void QuorvelEditor::setFileChooserLauncher (const FileChooserSlot::Launcher& launcher)
{
    fileChooser.setLauncher (launcher);
    gruskDrawer.setFileChooserLauncher (launcher);
    libraryPanel.setFileChooserLauncher (launcher);
}

void QuorvelEditor::setGruskDrawerOpen (bool open)
{
    drawerToggleButton.setToggleState (open, juce::dontSendNotification);
    drawerToggleButton.setButtonText (open ? "HIDE GRUSK" : "SHOW GRUSK");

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
    backdrop.paint (g, getWidth(), getHeight(), getDesignHeight(), statusLines.isDragHovering());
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

void QuorvelEditor::parentHierarchyChanged()
{
    hostKeys.followHierarchy();
}

void QuorvelEditor::layOutChildren()
{
    const std::pair<juce::Component*, design::Rect> placed[] = {
        { &versionLabel, design::versionLabel }, { &presetBar, design::presetBar },
        { &libraryPanel, design::libraryPanel }, { &waveform, design::waveform },
        { &statusLines, design::screenTexts },   { &tokenSlotButton, design::tokenSlot },
        { &editRow, design::editRow },           { &drawerToggleButton, design::drawerToggle },
        { &gruskDrawer, design::gruskDrawer },
    };

    for (const auto& [component, bounds] : placed)
        component->setBounds (bounds.toRectangle());
    placeControls (knobs, knobTable);
    placeControls (switches, switchTable);

    gruskDrawer.setVisible (drawer.open);
    gruskDrawer.setAlpha (drawer.alpha);
}

QuorvelEditor::MirrorControls QuorvelEditor::getMirrorControls() noexcept
{
    const auto fields = editRow.getFields();
    return { statusLines.getStatusLabel(),
             statusLines.getInfoLabel(),
             statusLines.getVoicesLabel(),
             fields.rootSource,
             presetBar.getPrizeLabel(),
             fields.rootNote,
             fields.fadeIn,
             fields.fadeOut,
             fields.fadeInCurve,
             fields.fadeOutCurve,
             fields.loop,
             fields.reverse,
             fields.saveMeta,
             tokenSlotButton };
}

// --- Following the processor -------------------------------------------------------------------

void QuorvelEditor::refreshFromProcessor()
{
    refreshFrom (processor.takeSnapshot());
}

void QuorvelEditor::refreshFrom (const ProcessorSnapshot& view)
{
    statusLines.showAtRest (view.sampleState);
    presetBar.showPreset (view.presetName);
    editRow.show (view);

    // A missing sample opens the drawer, where the missing-file service is.
    if (view.sampleState == SampleState::missing && ! drawer.open)
        setGruskDrawerOpen (true);

    libraryPanel.rebuildRows();
    waveform.show (view);
}

juce::Result QuorvelEditor::loadToken (const juce::File& file)
{
    const auto result = processor.loadSampleFile (file);
    claimSampleChange();

    if (result.failed())
    {
        statusLines.report ({ status::loadFailed + result.getErrorMessage(), true });
        return result;
    }

    refreshFromProcessor();
    startPowerOn();
    return result;
}

bool QuorvelEditor::isInsertable (const juce::File& chosen)
{
    return chosen.existsAsFile();
}

void QuorvelEditor::chooseAndInsertToken()
{
    const FileChooserRequest request { "Insert sample",
                                       {},
                                       processor.getAudioFormats().getWildcardForAllFormats(),
                                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    fileChooser.launch (request, [this] (const juce::File& chosen) {
        if (isInsertable (chosen))
            loadToken (chosen);
    });
}

void QuorvelEditor::claimSampleChange()
{
    const auto now = processor.takeSnapshot();
    watch = { now.sampleState, now.sampleGeneration };
}

void QuorvelEditor::startPowerOn()
{
    waveform.startPowerOn();
    tokenSlotFlashTicks = tokenSlotTicks;
    tokenSlotButton.setToggleState (true, juce::dontSendNotification);
    statusLines.startPowerOn();
}

// --- The timer ---------------------------------------------------------------------------------

void QuorvelEditor::timerCallback()
{
    tick();
}

void QuorvelEditor::tick()
{
    // One look at the processor serves the whole tick: nothing below changes what it holds.
    processor.updateSnapshot (tickView);

    libraryPanel.pollVaultState (tickView);
    watchSample (tickView);
    runPowerOn();
    flashTokenSlot();
    editRow.showReverse();
    // The root note's source changes by hand (the field, "SAVE META") without a refresh.
    editRow.showRootSource (tickView);
    fadeInDrawer();
    statusLines.showLines (tickView, (int) rawValueOf (processor.getParameterTree(), ParamIds::voices));
    waveform.follow (tickView);
}

/** Catches samples that arrive without the editor loading them: a restored session, a preset, a
    recovered file. The generation tells one loaded sample from the next, which the state alone
    cannot. */
void QuorvelEditor::watchSample (const ProcessorSnapshot& view)
{
    if (view.sampleState == watch.state && view.sampleGeneration == watch.generation)
        return;

    watch = { view.sampleState, view.sampleGeneration };
    refreshFrom (view);
    if (view.sampleState == SampleState::loaded)
        startPowerOn();
}

void QuorvelEditor::runPowerOn()
{
    if (statusLines.isPoweringOn())
        statusLines.showPowerOn (waveform.advancePowerOn());
}

void QuorvelEditor::flashTokenSlot()
{
    if (tokenSlotFlashTicks > 0 && --tokenSlotFlashTicks == 0)
        tokenSlotButton.setToggleState (false, juce::dontSendNotification);
}

void QuorvelEditor::fadeInDrawer()
{
    if (drawer.open && drawer.alpha < 1.0f)
    {
        drawer.alpha = juce::jmin (1.0f, drawer.alpha + 0.5f);
        gruskDrawer.setAlpha (drawer.alpha);
    }
}

// --- Drops -------------------------------------------------------------------------------------

bool QuorvelEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty();
}

void QuorvelEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    statusLines.setDragHover (true);
    repaint();
}

void QuorvelEditor::fileDragExit (const juce::StringArray&)
{
    statusLines.setDragHover (false);
    repaint();
    refreshFromProcessor();
}

void QuorvelEditor::filesDropped (const juce::StringArray& files, int, int)
{
    statusLines.setDragHover (false);
    repaint();

    if (const auto file = chooseDroppedFile (processor.getAudioFormats(), files))
        loadToken (*file);
}

// Text dragged out of another program's session: a path, a file URL or a bare name becomes the
// loaded sample, and an event range the text names becomes its trim.

std::unique_ptr<SessionDropCallbacks> QuorvelEditor::makeSessionDropCallbacks()
{
    auto callbacks = std::make_unique<SessionDropCallbacks>();
    callbacks->owner = this;

    juce::Component::SafePointer<QuorvelEditor> editor (this);
    callbacks->onFile = [editor] (const juce::File& file) {
        if (editor != nullptr)
            editor->loadToken (file);
    };
    callbacks->onText = [editor] (const juce::String& text) {
        if (editor != nullptr)
            editor->resolveSessionDragText (text);
    };
    return callbacks;
}

void QuorvelEditor::resolveSessionDragText (const juce::String& text)
{
    const auto positions = session::readEventPositions (text);

    if (const auto candidate = session::extractAudioPathCandidates (text); candidate.isNotEmpty())
    {
        // A failed load keeps the previous sample, which the range was never meant for, and its
        // message, which a refresh would overwrite.
        if (loadToken (juce::File (candidate)).wasOk())
        {
            applyEventRange (positions);
            refreshFromProcessor();
        }
        return;
    }

    if (const auto file = session::findPathLine (text, processor.getAudioFormats()))
    {
        loadToken (*file);
        return;
    }

    const auto name = session::firstLine (text);
    if (name.isEmpty())
    {
        statusLines.write (session::noUsableData, true);
        return;
    }

    if (const auto file = session::findInLibrary (processor.getLibraryStore(), name))
        loadToken (*file);
    else
        statusLines.write (session::cannotResolve (name), true);
}

void QuorvelEditor::applyEventRange (const session::EventPositions& positions)
{
    const auto now = processor.takeSnapshot();
    if (now.sample == nullptr)
        return;

    if (const auto trim = session::chooseTrimRange (positions, now.getFrames(), now.sample->sampleRate))
        processor.setTrimRange (trim->start, trim->end);
}
} // namespace qv

// The processor creates its editor here, in the editor's layer, so that the processor's own
// sources never reach up to the editor.
juce::AudioProcessorEditor* qv::QuorvelProcessor::createEditor()
{
    // The caller owns the new editor and must delete it before the processor, to which the editor
    // keeps a reference.
    return new QuorvelEditor (*this);
}
