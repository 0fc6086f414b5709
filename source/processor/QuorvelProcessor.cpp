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

template <typename Settings>
Settings readSettings (const RawParameterValues& params) noexcept
{
    return makeSettings<Settings> (
        [&params] (size_t row) { return read (params.at (row), parameterTable[row].defaultValue); });
}
} // namespace

EngineSettings QuorvelProcessor::makeEngineSettings() const noexcept
{
    return readSettings<EngineSettings> (audio.params);
}

void QuorvelProcessor::applyEngineSettings() noexcept
{
    audio.engine.settings = makeEngineSettings();
}

LofiSettings QuorvelProcessor::makeLofiSettings() const noexcept
{
    return readSettings<LofiSettings> (audio.params);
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
