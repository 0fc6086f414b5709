#include "processor/StateTree.h"

#include "platform/Platform.h"
#include "processor/Parameters.h"
#include "processor/QuorvelProcessor.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace qv
{
const juce::Identifier StateIds::quorvel { "Quorvel" };
const juce::Identifier StateIds::currentSample { "CurrentSample" };
const juce::Identifier StateIds::path { "path" };
const juce::Identifier StateIds::name { "name" };
const juce::Identifier StateIds::rootNote { "rootNote" };
const juce::Identifier StateIds::guiScaleUI { "guiScaleUI" };
const juce::Identifier StateIds::gruskDrawerOpen { "gruskDrawerOpen" };

// --- Reading the tree stream -------------------------------------------------------------------

namespace
{
// Type markers of juce::var's stream form.
enum ValueMarker : uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

/** Walks the bytes of one tree stream; the first damage found stops it for good. */
class StateStreamReader
{
public:
    StateStreamReader (const void* data, size_t numBytes)
        : bytes (static_cast<const uint8_t*> (data)), size (data != nullptr ? numBytes : 0)
    {
    }

    juce::ValueTree readTree (int depth)
    {
        if (depth > maxStateTreeDepth)
            return fail();

        const auto type = readString();
        if (! intact || type.isEmpty())
            return fail();

        juce::ValueTree tree { juce::Identifier (type) };

        const auto numProperties = readCount();
        for (int i = 0; intact && i < numProperties; ++i)
        {
            const auto propertyName = readString();
            if (! intact || propertyName.isEmpty())
                return fail();

            auto value = readValue();
            if (! intact)
                return {};
            tree.setProperty (juce::Identifier (propertyName), std::move (value), nullptr);
        }

        const auto numChildren = readCount();
        for (int i = 0; intact && i < numChildren; ++i)
        {
            auto child = readTree (depth + 1);
            if (! intact)
                return {};
            tree.appendChild (child, nullptr);
        }

        return intact ? tree : juce::ValueTree();
    }

private:
    juce::ValueTree fail()
    {
        intact = false;
        return {};
    }

    size_t remaining() const noexcept { return size - position; }

    static bool isUtf8 (const uint8_t* text, size_t length)
    {
        return juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (text), (int) length);
    }

    // A zero-terminated UTF-8 text.
    juce::String readString()
    {
        if (remaining() == 0)
        {
            fail();
            return {};
        }

        const auto* start = bytes + position;
        const auto* end = static_cast<const uint8_t*> (std::memchr (start, 0, remaining()));
        if (end == nullptr || ! isUtf8 (start, (size_t) (end - start)))
        {
            fail();
            return {};
        }

        position += (size_t) (end - start) + 1;
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (start), (int) (end - start));
    }

    // The framework's compressed integer, used here only for counts and sizes, which are never negative.
    int readCount()
    {
        if (remaining() < 1)
        {
            fail();
            return 0;
        }

        const auto sizeByte = bytes[position++];
        if (sizeByte == 0)
            return 0;

        const auto numBytes = (size_t) (sizeByte & 0x7f);
        if (numBytes > 4 || (sizeByte & 0x80) != 0 || remaining() < numBytes)
        {
            fail();
            return 0;
        }

        uint32_t value = 0;
        for (size_t i = 0; i < numBytes; ++i)
            value |= (uint32_t) bytes[position + i] << (8 * i);
        position += numBytes;

        if (value > (uint32_t) std::numeric_limits<int>::max())
        {
            fail();
            return 0;
        }
        return (int) value;
    }

    juce::var readValue()
    {
        const auto numBytes = (size_t) readCount();
        if (! intact || numBytes > remaining())
        {
            fail();
            return {};
        }

        const auto* chunk = bytes + position;
        position += numBytes;

        if (numBytes == 0)
            return {};

        const auto* body = chunk + 1;
        const auto bodySize = numBytes - 1;

        switch (chunk[0])
        {
            case markerInt:       return bodySize == 4 ? juce::var ((int) littleEndian (body, 4)) : fixedSizeMismatch();
            case markerInt64:     return bodySize == 8 ? juce::var ((juce::int64) littleEndian (body, 8)) : fixedSizeMismatch();
            case markerBoolTrue:  return bodySize == 0 ? juce::var (true) : fixedSizeMismatch();
            case markerBoolFalse: return bodySize == 0 ? juce::var (false) : fixedSizeMismatch();
            case markerDouble:    return bodySize == 8 ? juce::var (doubleFromBits (littleEndian (body, 8))) : fixedSizeMismatch();
            case markerString:    return readText (body, bodySize);
            case markerBinary:    return juce::var (juce::MemoryBlock (body, bodySize));
            case markerArray:     fail(); return {};
            default:              return {};   // the framework reads unknown kinds as void too
        }
    }

    juce::var fixedSizeMismatch()
    {
        fail();
        return {};
    }

    // The framework stores the terminating zero inside the value's bytes and reads up to it.
    juce::var readText (const uint8_t* body, size_t bodySize)
    {
        const auto* end = static_cast<const uint8_t*> (std::memchr (body, 0, bodySize));
        const auto length = end != nullptr ? (size_t) (end - body) : bodySize;
        if (! isUtf8 (body, length))
        {
            fail();
            return {};
        }
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (body), (int) length);
    }

    static uint64_t littleEndian (const uint8_t* data, size_t count) noexcept
    {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value |= (uint64_t) data[i] << (8 * i);
        return value;
    }

    static double doubleFromBits (uint64_t bits) noexcept
    {
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
    bool intact = true;
};

// --- Reading values ----------------------------------------------------------------------------
// Values come back typed from the host state and as text from preset files. An absent value
// takes the table's default. A number that is not finite, or that the member's type cannot hold,
// is damage: the member keeps the value it has, since converting it would be undefined or would
// send NaN and infinity on to the sound code.

bool isAbsent (const juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto* value = tree.getPropertyPointer (id);
    return value == nullptr || value->isVoid();
}

std::optional<double> readFiniteNumber (const juce::ValueTree& tree, const juce::Identifier& id)
{
    if (isAbsent (tree, id))
        return {};

    const auto number = (double) tree[id];
    if (! std::isfinite (number))
        return {};
    return number;
}

std::optional<float> readFiniteFloat (const juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto number = readFiniteNumber (tree, id);
    if (! number || std::abs (*number) > (double) FLT_MAX)
        return {};
    return (float) *number;
}

std::optional<int> readWholeNumber (const juce::ValueTree& tree, const juce::Identifier& id)
{
    const auto number = readFiniteNumber (tree, id);
    if (! number || *number <= (double) std::numeric_limits<int>::min() - 1.0
        || *number >= (double) std::numeric_limits<int>::max() + 1.0)
        return {};
    return (int) *number;
}

double readDouble (const juce::ValueTree& tree, const juce::Identifier& id, double ifAbsent, double ifDamaged)
{
    return isAbsent (tree, id) ? ifAbsent : readFiniteNumber (tree, id).value_or (ifDamaged);
}

float readFloat (const juce::ValueTree& tree, const juce::Identifier& id, float ifAbsent, float ifDamaged)
{
    return isAbsent (tree, id) ? ifAbsent : readFiniteFloat (tree, id).value_or (ifDamaged);
}

int readInt (const juce::ValueTree& tree, const juce::Identifier& id, int ifAbsent, int ifDamaged)
{
    return isAbsent (tree, id) ? ifAbsent : readWholeNumber (tree, id).value_or (ifDamaged);
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& id, bool ifAbsent, bool ifDamaged)
{
    if (isAbsent (tree, id))
        return ifAbsent;

    const auto& value = tree[id];
    if ((value.isDouble() || value.isString()) && ! std::isfinite ((double) value))
        return ifDamaged;
    return (bool) value;
}

// --- Session values ----------------------------------------------------------------------------

const juce::Identifier vaultStereoId { "vaultStereo" };
const juce::Identifier vaultBitsId { "vaultBits" };
const juce::Identifier vaultKitScaleId { "vaultKitScale" };

void writeSessionValues (const QuorvelProcessor& processor, juce::ValueTree& root)
{
    root.setProperty (StateIds::guiScaleUI, (double) processor.getGuiScale(), nullptr);
    root.setProperty (vaultStereoId, processor.vaultSettings.stereo, nullptr);
    root.setProperty (vaultBitsId, processor.vaultSettings.bits > 23 ? 24 : 16, nullptr);
    root.setProperty (vaultKitScaleId, processor.vaultSettings.kitScale, nullptr);
}

void restoreSessionValues (QuorvelProcessor& processor, const juce::ValueTree& root)
{
    // A scale of zero, below zero or not finite would collapse or blow up the editor window.
    const auto scale = readFloat (root, StateIds::guiScaleUI, 1.0f, 1.0f);
    processor.setGuiScale (scale > 0.0f ? scale : 1.0f);

    auto& vault = processor.vaultSettings;
    vault.stereo = readBool (root, vaultStereoId, true, vault.stereo);
    vault.bits = readInt (root, vaultBitsId, 16, vault.bits);
    vault.kitScale = juce::jlimit (0, 2, readInt (root, vaultKitScaleId, 0, vault.kitScale));
}

// --- Parameters --------------------------------------------------------------------------------

const juce::Identifier paramType { "PARAM" };
const juce::Identifier paramIdProperty { "id" };
const juce::Identifier paramValueProperty { "value" };

bool hasParameterChild (const juce::ValueTree& params, const char* parameterId)
{
    for (const auto& child : params)
        if (child.hasType (paramType) && child[paramIdProperty].toString() == parameterId)
            return true;
    return false;
}

/** A copy of a saved parameter tree that the framework can take over as it is. The framework
    keeps the tree it is given and fills in missing parameters without their values, and it
    passes NaN straight on to the host: so every parameter gets a PARAM child, a value that is
    not a finite float is replaced by the parameter's current value, and a missing value by its
    default (what the framework would set). */
juce::ValueTree makeCompleteParameterTree (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& saved)
{
    auto tree = saved.createCopy();

    for (auto child : tree)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child[paramIdProperty].toString();
        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr)
            continue;

        if (! child.hasProperty (paramValueProperty))
            child.setProperty (paramValueProperty, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else if (! readFiniteFloat (child, paramValueProperty))
            child.setProperty (paramValueProperty, (double) apvts.getRawParameterValue (id)->load(), nullptr);
    }

    for (auto* processorParameter : apvts.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processorParameter);
        if (parameter == nullptr || hasParameterChild (tree, parameter->paramID.toRawUTF8()))
            continue;

        juce::ValueTree child { paramType };
        child.setProperty (paramIdProperty, parameter->paramID, nullptr);
        child.setProperty (paramValueProperty, (double) apvts.getRawParameterValue (parameter->paramID)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

void resetToDefault (juce::AudioProcessorValueTreeState& apvts, const char* parameterId)
{
    if (auto* parameter = apvts.getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void restoreParameters (QuorvelProcessor& processor, const juce::ValueTree& saved)
{
    if (! saved.isValid())
        return;

    // Which parameters the saved tree lacks must be known before the framework takes it over.
    const bool hadLofiMix = hasParameterChild (saved, ParamIds::lofiMix);
    const bool hadReverse = hasParameterChild (saved, ParamIds::reverseOn);

    processor.apvts.replaceState (makeCompleteParameterTree (processor.apvts, saved));

    // States from before these two parameters existed get a full lofi mix and no reverse.
    if (! hadLofiMix)
        resetToDefault (processor.apvts, ParamIds::lofiMix);
    if (! hadReverse)
        resetToDefault (processor.apvts, ParamIds::reverseOn);
}

// --- The current sample ------------------------------------------------------------------------

const juce::Identifier loopOnId { "loopOn" };
const juce::Identifier loopStartId { "loopStart" };
const juce::Identifier loopEndId { "loopEnd" };
const juce::Identifier trimStartId { "trimStart" };
const juce::Identifier trimEndId { "trimEnd" };
const juce::Identifier fadeInMsId { "fadeInMs" };
const juce::Identifier fadeOutMsId { "fadeOutMs" };
const juce::Identifier fadeInCurveId { "fadeInCurve" };
const juce::Identifier fadeOutCurveId { "fadeOutCurve" };

juce::ValueTree createCurrentSampleTree (const QuorvelProcessor& processor)
{
    const auto loop = processor.getLoopRegion();

    juce::ValueTree current { StateIds::currentSample };
    current.setProperty (StateIds::path, processor.samplePath, nullptr);
    current.setProperty (StateIds::name, processor.sampleName, nullptr);
    current.setProperty (StateIds::rootNote, processor.engine.rootNote.load(), nullptr);
    current.setProperty (loopOnId, processor.loopOn, nullptr);
    current.setProperty (loopStartId, loop.valid ? (int) loop.start : 0, nullptr);
    current.setProperty (loopEndId, loop.valid ? (int) loop.end : 0, nullptr);
    current.setProperty (trimStartId, processor.trimStart, nullptr);
    current.setProperty (trimEndId, processor.trimEnd, nullptr);
    current.setProperty (fadeInMsId, (double) processor.fadeInMs, nullptr);
    current.setProperty (fadeOutMsId, (double) processor.fadeOutMs, nullptr);
    current.setProperty (fadeInCurveId, processor.fadeInCurve, nullptr);
    current.setProperty (fadeOutCurveId, processor.fadeOutCurve, nullptr);
    return current;
}

void unloadSample (QuorvelProcessor& processor)
{
    processor.sampleState = SampleState::none;
    processor.samplePath.clear();
    processor.sampleName.clear();
    processor.loadedSample.reset();
    processor.playbackSample.reset();
    processor.engine.setSample ({});
}

// Only a full path can name the saved file; a relative one would be resolved against whatever
// folder the host happens to run in.
bool loadSavedSample (QuorvelProcessor& processor, const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    return platform::isExistingFile (file) && processor.loadSampleFile (file).wasOk();
}

void applySavedEdits (QuorvelProcessor& processor, const juce::ValueTree& current, int root)
{
    processor.engine.rootNote.store (juce::jlimit (0, 127, root));
    processor.rootInfo = { root, RootNoteSource::savedMetadata, "from session state: " + QuorvelProcessor::getNoteName (root) };

    // Damaged values keep what the load just set: the library's edits or the defaults.
    processor.trimStart = readDouble (current, trimStartId, -1.0, processor.trimStart);
    processor.trimEnd = readDouble (current, trimEndId, -1.0, processor.trimEnd);
    processor.fadeInMs = readFloat (current, fadeInMsId, 0.0f, processor.fadeInMs);
    processor.fadeOutMs = readFloat (current, fadeOutMsId, 0.0f, processor.fadeOutMs);
    processor.fadeInCurve = readInt (current, fadeInCurveId, 0, processor.fadeInCurve);
    processor.fadeOutCurve = readInt (current, fadeOutCurveId, 0, processor.fadeOutCurve);
    processor.loopOn = readBool (current, loopOnId, false, processor.loopOn);

    const auto start = readInt (current, loopStartId, 0, 0);
    const auto end = readInt (current, loopEndId, 0, 0);
    if (start < end)
    {
        processor.manualLoopStart = start;
        processor.manualLoopEnd = end;
        processor.manualLoopValid = true;
    }

    processor.rebuildPlaybackSample();
}

void restoreSample (QuorvelProcessor& processor, const juce::ValueTree& current)
{
    if (! current.isValid())
    {
        unloadSample (processor);
        return;
    }

    const auto path = current[StateIds::path].toString();
    const auto name = current[StateIds::name].toString();
    const auto root = readInt (current, StateIds::rootNote, 60, 60);

    // A file that cannot be loaded keeps its path, name and root for recovery; its edits are dropped.
    if (loadSavedSample (processor, path))
        applySavedEdits (processor, current, root);
    else
        processor.markSampleMissing (path, name, root);
}
} // namespace

juce::ValueTree readStateStream (const void* data, size_t numBytes)
{
    StateStreamReader reader (data, numBytes);
    return reader.readTree (0);
}

// --- The processor's state operations ----------------------------------------------------------

juce::ValueTree QuorvelProcessor::createStateTree (bool includeSession)
{
    const juce::ScopedLock lock (stateLock);

    juce::ValueTree root { StateIds::quorvel };
    root.setProperty ("version", stateTreeVersion, nullptr);
    if (includeSession)
        writeSessionValues (*this, root);

    // copyState flushes the parameter values into the tree and copies it under the tree's lock.
    root.appendChild (apvts.copyState(), nullptr);

    // A copy, so that the state never shares a node with the store.
    if (const auto metadata = libraryStore.toValueTree(); metadata.isValid())
        root.appendChild (metadata.createCopy(), nullptr);

    if (samplePath.isNotEmpty())
        root.appendChild (createCurrentSampleTree (*this), nullptr);

    return root;
}

bool QuorvelProcessor::restoreFromStateTree (const juce::ValueTree& tree, bool fromSession)
{
    const juce::ScopedLock lock (stateLock);

    if (! tree.isValid() || ! tree.hasType (StateIds::quorvel))
        return false;

    if (fromSession)
        restoreSessionValues (*this, tree);

    // Parameters first, so the sample below is built with the restored reverse switch.
    restoreParameters (*this, tree.getChildWithName (apvts.state.getType()));
    libraryStore.restoreFromValueTree (tree.getChildWithName (MetadataIds::sampleMetadataStore));
    restoreSample (*this, tree.getChildWithName (StateIds::currentSample));
    bumpSampleGeneration();
    return true;
}

bool QuorvelProcessor::getGruskDrawerOpen()
{
    const juce::ScopedLock lock (stateLock);
    return (bool) apvts.state.getProperty (StateIds::gruskDrawerOpen, false);
}

void QuorvelProcessor::setGruskDrawerOpen (bool open)
{
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty (StateIds::gruskDrawerOpen, open, nullptr);
}

void QuorvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The stream writes over the block from its start and trims it to the written length when it closes.
    juce::MemoryOutputStream stream (destData, false);
    createStateTree (true).writeToStream (stream);
}

void QuorvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    restoreFromStateTree (readStateStream (data, (size_t) sizeInBytes), true);
}
} // namespace qv
