#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace qv
{
/** What the library remembers of one sample file (keyed by its full path). Frame positions are in
    frames of the source sample; -1 means unset. */
struct SampleMetadata
{
    juce::String uuid;
    int32_t rootNote = 60;
    bool sustainLoop = false;
    double loopStart = -1.0;
    double loopEnd = -1.0;
    double trimStart = -1.0;
    double trimEnd = -1.0;
    float fadeInMs = 0.0f;
    float fadeOutMs = 0.0f;
    int32_t fadeInCurve = 0;
    int32_t fadeOutCurve = 0;
    bool favorite = false;
    juce::StringArray collections;
    juce::String analysis;
};

/** Property and type names of metadata nodes. Equal text means equal identifiers, so these are
    shared with the library file's own names. */
struct MetadataIds
{
    static const juce::Identifier sampleMetadataStore;
    static const juce::Identifier sample;
    static const juce::Identifier path;
    static const juce::Identifier uuid;
    static const juce::Identifier rootNote;
    static const juce::Identifier sustainLoop;
    static const juce::Identifier loopStart;
    static const juce::Identifier loopEnd;
    static const juce::Identifier favorite;
    static const juce::Identifier collections;
    static const juce::Identifier analysis;
    static const juce::Identifier trimStart;
    static const juce::Identifier trimEnd;
    static const juce::Identifier fadeInMs;
    static const juce::Identifier fadeOutMs;
    static const juce::Identifier fadeInCurve;
    static const juce::Identifier fadeOutCurve;
};

/** Collections travel as one text, the names joined with "|". */
juce::String joinCollections (const juce::StringArray& names);
juce::StringArray splitCollections (const juce::String& text);

/** Writes every field of the record as properties of a Sample node (uuid only when not empty). */
void writeMetadataProperties (juce::ValueTree& node, const SampleMetadata& metadata);

/** Reads a record from a Sample node; absent properties take the record's defaults. */
SampleMetadata readMetadataProperties (const juce::ValueTree& node);

/** How the processor reads, saves, exports and imports sample metadata. Every operation may be
    called from any thread but the audio thread and takes the store's own locks. */
class MetadataStore
{
public:
    virtual ~MetadataStore() = default;

    /** The stored record for exactly this path, if the entry was ever saved or favourited. */
    virtual std::optional<SampleMetadata> load (const juce::String& path) = 0;

    /** Stores every field for the path, creating the entry when needed. Fails when the record did
        not reach the store's file (it is then kept in memory only). */
    virtual juce::Result save (const juce::String& path, const SampleMetadata& metadata) = 0;

    /** The state child written into the host state. */
    virtual juce::ValueTree toValueTree() = 0;

    /** Adds entries of a "SampleMetadataStore" tree that the store does not hold yet. */
    virtual void restoreFromValueTree (const juce::ValueTree& tree) = 0;
};
} // namespace qv
