#include "processor/QuorvelProcessor.h"

#include "library/ContentFolders.h"
#include "library/FactoryContent.h"
#include "platform/Platform.h"
#include "processor/AudioParts.h"
#include "processor/Parameters.h"

#include <cmath>

namespace qv
{
QuorvelProcessor::QuorvelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout()),
      audioParts (std::make_unique<AudioParts>()),
      audio (*audioParts),
      libraryStore (getLibraryFileFromEnvironment()),
      currentSample (stateLock, formatManager, libraryStore, audio.engine, [this] { return isReverseOn(); }),
      presets ([this] { return createStateTree (false); },
               [this] (const juce::ValueTree& tree) { return restoreFromStateTree (tree, false); })
{
    currentSample.onLoaded = [this] { presets.forgetCurrentName(); };
    formatManager.registerBasicFormats();
    audio.params.attach (apvts);
    apvts.addParameterListener (ParamIds::reverseOn, this);
    installContent();
    vault.recoverCrashedTakes();
    runStartupHooks();
    vault.start();
    startTimer (30);
}

QuorvelProcessor::~QuorvelProcessor()
{
    stopTimer();
    apvts.removeParameterListener (ParamIds::reverseOn, this);
    cancelPendingUpdate();

    {
        // A callback still running holds stateLock, so this waits for it, however long it takes.
        const juce::ScopedLock lock (stateLock);
        closing = true;

        // An armed take has no audio yet and is thrown away; a recording one ends where it is and,
        // like a finished one the timer has not moved yet, goes into the Vault.
        vault.endTakeInProgress (makeTokenBaseName());
    }
    waitForMessageThreadCallbacks();
    vault.stop();
}

void QuorvelProcessor::installContent()
{
    // copyState flushes the parameters into the tree under the tree's own lock: every value is
    // a default here, which is what the factory presets are written from.
    const auto defaultParameters = apvts.copyState();
    installFactoryContent (getContentDirectory(), defaultParameters);
}

void QuorvelProcessor::runStartupHooks()
{
    // Every failure here is silent: the processor simply starts without a sample or a loop.
    const auto autoload = platform::getEnvironmentVariable ("QUORVEL_AUTOLOAD");

    if (autoload.isEmpty())
        return;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (autoload);

    if (! platform::isExistingFile (file) || loadSampleFile (file).failed())
        return;

    if (platform::getEnvironmentVariable ("QUORVEL_AUTOLOOP") == "1")
        setSustainLoop (true);
}

void QuorvelProcessor::waitForMessageThreadCallbacks()
{
    // Until a host attaches an editor, JUCE's message thread on Linux is a thread of its own while
    // the host destroys us from another: stopTimer() and cancelPendingUpdate() do not wait for a
    // callback already running, nor for one JUCE has picked and is about to enter. A running one
    // was waited for under stateLock, and any later one returns at once (closing); callbacks run
    // one after another on that thread, so once a message posted now has been delivered, none of
    // ours is about to be entered either. The time limit only keeps a message thread that no longer
    // dispatches from hanging the host: nothing of ours can be running by then.
    // A caller holding the message manager's lock (JUCE's VST3 wrapper releases us under it) has
    // already parked the message thread, so nothing of ours can be running there either.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return;

    auto delivered = std::make_shared<juce::WaitableEvent>();
    if (juce::MessageManager::callAsync ([delivered] { delivered->signal(); }))
        delivered->wait (2000);
}

// --- Fixed answers -----------------------------------------------------------------------------

juce::String QuorvelProcessor::getPageFileName() const
{
    return "Quorvel.xml";
}
const juce::String QuorvelProcessor::getName() const
{
    return "Quorvel";
}
void QuorvelProcessor::releaseResources() {}
double QuorvelProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool QuorvelProcessor::acceptsMidi() const
{
    return true;
}
bool QuorvelProcessor::producesMidi() const
{
    return false;
}
bool QuorvelProcessor::isMidiEffect() const
{
    return false;
}
bool QuorvelProcessor::hasEditor() const
{
    return true;
} // createEditor lives with the editor
int QuorvelProcessor::getNumPrograms()
{
    return 1;
}
int QuorvelProcessor::getCurrentProgram()
{
    return 0;
}
void QuorvelProcessor::setCurrentProgram (int) {}
const juce::String QuorvelProcessor::getProgramName (int)
{
    return {};
}
void QuorvelProcessor::changeProgramName (int, const juce::String&) {}

bool QuorvelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

// --- What an editor reads ---------------------------------------------------------------------

ProcessorSnapshot QuorvelProcessor::takeSnapshot() const
{
    ProcessorSnapshot snapshot;
    // Held across the update, which takes it again: the whole copy is one section.
    const juce::ScopedLock lock (stateLock);
    currentSample.copySamplePart (snapshot);
    updateSnapshot (snapshot);
    return snapshot;
}

void QuorvelProcessor::updateSnapshot (ProcessorSnapshot& snapshot) const
{
    snapshotsTaken.fetch_add (1, std::memory_order_relaxed);

    snapshot.activeVoices = audio.engine.activeVoiceCount.load();
    snapshot.lastNote = audio.engine.lastPlayedNote.load();
    snapshot.lastVelocity = audio.engine.lastVelocity.load();
    snapshot.vaultState = vault.getRecorderState();
    snapshot.vaultSeconds = vault.getRecordedSeconds();

    const juce::ScopedLock lock (stateLock);
    currentSample.copyInto (snapshot);
    snapshot.presetName = presets.getCurrentName();
}

// --- Parameter snapshots -----------------------------------------------------------------------

namespace
{
// A host can hand a parameter NaN (the framework's ranges let it through): such a value reads as
// the parameter's default, and never reaches an int conversion.
float read (const std::atomic<float>* value, float fallback) noexcept
{
    const float raw = value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    return std::isfinite (raw) ? raw : fallback;
}

int readInt (const std::atomic<float>* value, int fallback) noexcept
{
    return (int) read (value, (float) fallback);
}

bool readBool (const std::atomic<float>* value, bool fallback) noexcept
{
    return read (value, fallback ? 1.0f : 0.0f) > 0.5f;
}
} // namespace

EngineSettings QuorvelProcessor::makeEngineSettings() const noexcept
{
    const EngineSettings d;
    EngineSettings s;
    s.attack = read (audio.params.of<ParamIds::attack>(), d.attack);
    s.decay = read (audio.params.of<ParamIds::decay>(), d.decay);
    s.sustain = read (audio.params.of<ParamIds::sustain>(), d.sustain);
    s.release = read (audio.params.of<ParamIds::release>(), d.release);
    s.tuneCoarse = readInt (audio.params.of<ParamIds::tuneCoarse>(), d.tuneCoarse);
    s.tuneFine = read (audio.params.of<ParamIds::tuneFine>(), d.tuneFine);
    s.pbRange = readInt (audio.params.of<ParamIds::pbRange>(), d.pbRange);
    s.glideMode = readInt (audio.params.of<ParamIds::glideMode>(), d.glideMode);
    s.glideTime = read (audio.params.of<ParamIds::glideTime>(), d.glideTime);
    s.dropOn = readBool (audio.params.of<ParamIds::dropOn>(), d.dropOn);
    s.dropSemis = readInt (audio.params.of<ParamIds::dropSemis>(), d.dropSemis);
    s.dropTime = read (audio.params.of<ParamIds::dropTime>(), d.dropTime);
    s.mono = readBool (audio.params.of<ParamIds::voiceMode>(), d.mono);
    s.voices = readInt (audio.params.of<ParamIds::voices>(), d.voices);
    s.velSens = read (audio.params.of<ParamIds::velSens>(), d.velSens);
    s.oneShot = readBool (audio.params.of<ParamIds::trigMode>(), d.oneShot);
    s.stretch = readBool (audio.params.of<ParamIds::pitchMode>(), d.stretch);
    return s;
}

void QuorvelProcessor::applyEngineSettings() noexcept
{
    audio.engine.settings = makeEngineSettings();
}

LofiSettings QuorvelProcessor::makeLofiSettings() const noexcept
{
    const LofiSettings d;
    LofiSettings s;
    s.drive = read (audio.params.of<ParamIds::drive>(), d.drive);
    s.on = readBool (audio.params.of<ParamIds::lofiOn>(), d.on);
    s.bits = readInt (audio.params.of<ParamIds::lofiBits>(), d.bits);
    s.rate = read (audio.params.of<ParamIds::lofiRate>(), d.rate);
    s.hardBits = readBool (audio.params.of<ParamIds::lofiHardBits>(), d.hardBits);
    s.mix = read (audio.params.of<ParamIds::lofiMix>(), d.mix);
    s.highPassHz = read (audio.params.of<ParamIds::filterHP>(), d.highPassHz);
    s.lowPassHz = read (audio.params.of<ParamIds::filterLP>(), d.lowPassHz);
    return s;
}

// --- Reverse switch, async update and timer ----------------------------------------------------

void QuorvelProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != ParamIds::reverseOn)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
        triggerAsyncUpdate();
    else
        audio.reversePending.store (true);
}

void QuorvelProcessor::handleAsyncUpdate()
{
    const juce::ScopedLock lock (stateLock);
    if (! closing)
        rebuildPlaybackSample();
}

void QuorvelProcessor::timerCallback()
{
    // The whole tick runs under stateLock so that a destructor on another thread can never
    // overtake it half-way. It only hands work on: filing a take runs on the Vault IO thread.
    const juce::ScopedLock lock (stateLock);
    if (closing)
        return;

    if (audio.reversePending.exchange (false))
        handleAsyncUpdate();

    finaliseTake();
}
} // namespace qv

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qv::QuorvelProcessor();
}
