/*
 * Converts a SampleMetadata record to and from the properties of a ValueTree node, so that it can
 * travel inside saved trees. Writing and reading use the same identifiers and mirror each other's
 * casts, so a field added to one side must be added to the other. The sample's path is not part of
 * the record: neither function touches that property, and whoever creates the node has to set it.
 * Collections pass through the join and split pair on their way.
 */
#include "library/MetadataStore.h"

namespace qv
{
// These texts are the names under which values are stored. Changing one makes values written under
// the old name read as absent, so they fall back to the defaults.
const juce::Identifier MetadataIds::sampleMetadataStore { "SampleMetadataStore" };
const juce::Identifier MetadataIds::sample { "Sample" };
const juce::Identifier MetadataIds::path { "path" };
const juce::Identifier MetadataIds::uuid { "uuid" };
const juce::Identifier MetadataIds::rootNote { "rootNote" };
const juce::Identifier MetadataIds::sustainLoop { "sustainLoop" };
const juce::Identifier MetadataIds::loopStart { "loopStart" };
const juce::Identifier MetadataIds::loopEnd { "loopEnd" };
const juce::Identifier MetadataIds::favorite { "favorite" };
const juce::Identifier MetadataIds::collections { "collections" };
const juce::Identifier MetadataIds::analysis { "analysis" };
const juce::Identifier MetadataIds::trimStart { "trimStart" };
const juce::Identifier MetadataIds::trimEnd { "trimEnd" };
const juce::Identifier MetadataIds::fadeInMs { "fadeInMs" };
const juce::Identifier MetadataIds::fadeOutMs { "fadeOutMs" };
const juce::Identifier MetadataIds::fadeInCurve { "fadeInCurve" };
const juce::Identifier MetadataIds::fadeOutCurve { "fadeOutCurve" };

juce::String joinCollections (const juce::StringArray& names)
{
    return names.joinIntoString ("|");
}

juce::StringArray splitCollections (const juce::String& text)
{
    juce::StringArray names;
    // Tokens are neither trimmed nor filtered: "A||B" gives three names, the middle one empty.
    // Empty text gives an empty list.
    names.addTokens (text, "|", "");
    return names;
}

void writeMetadataProperties (juce::ValueTree& node, const SampleMetadata& metadata)
{
    using Ids = MetadataIds;
    // With an empty uuid the property is left alone, so one already on the node survives the
    // write.
    if (metadata.uuid.isNotEmpty())
        node.setProperty (Ids::uuid, metadata.uuid, nullptr);
    // The nullptr stands for the undo manager: these changes are applied directly and cannot be
    // undone.
    node.setProperty (Ids::rootNote, (int) metadata.rootNote, nullptr);
    node.setProperty (Ids::sustainLoop, metadata.sustainLoop, nullptr);
    node.setProperty (Ids::loopStart, metadata.loopStart, nullptr);
    node.setProperty (Ids::loopEnd, metadata.loopEnd, nullptr);
    node.setProperty (Ids::favorite, metadata.favorite, nullptr);
    node.setProperty (Ids::collections, joinCollections (metadata.collections), nullptr);
    node.setProperty (Ids::analysis, metadata.analysis, nullptr);
    node.setProperty (Ids::trimStart, metadata.trimStart, nullptr);
    node.setProperty (Ids::trimEnd, metadata.trimEnd, nullptr);
    // Widening float to double is exact, so narrowing it again on reading gives back the same
    // float.
    node.setProperty (Ids::fadeInMs, (double) metadata.fadeInMs, nullptr);
    node.setProperty (Ids::fadeOutMs, (double) metadata.fadeOutMs, nullptr);
    node.setProperty (Ids::fadeInCurve, (int) metadata.fadeInCurve, nullptr);
    node.setProperty (Ids::fadeOutCurve, (int) metadata.fadeOutCurve, nullptr);
}

SampleMetadata readMetadataProperties (const juce::ValueTree& node)
{
    using Ids = MetadataIds;
    // A default-constructed record supplies the fallbacks, which keeps the default values in one
    // place, the struct. A node without properties reads as rootNote 60 and loopStart -1.
    const SampleMetadata defaults;
    SampleMetadata m;
    m.uuid = node.getProperty (Ids::uuid, defaults.uuid).toString();
    m.rootNote = (int32_t) (int) node.getProperty (Ids::rootNote, (int) defaults.rootNote);
    m.sustainLoop = (bool) node.getProperty (Ids::sustainLoop, defaults.sustainLoop);
    m.loopStart = (double) node.getProperty (Ids::loopStart, defaults.loopStart);
    m.loopEnd = (double) node.getProperty (Ids::loopEnd, defaults.loopEnd);
    m.trimStart = (double) node.getProperty (Ids::trimStart, defaults.trimStart);
    m.trimEnd = (double) node.getProperty (Ids::trimEnd, defaults.trimEnd);
    m.fadeInMs = (float) (double) node.getProperty (Ids::fadeInMs, (double) defaults.fadeInMs);
    m.fadeOutMs = (float) (double) node.getProperty (Ids::fadeOutMs, (double) defaults.fadeOutMs);
    m.fadeInCurve = (int32_t) (int) node.getProperty (Ids::fadeInCurve, (int) defaults.fadeInCurve);
    m.fadeOutCurve = (int32_t) (int) node.getProperty (Ids::fadeOutCurve, (int) defaults.fadeOutCurve);
    m.favorite = (bool) node.getProperty (Ids::favorite, defaults.favorite);
    // Without the property the list stays as the record creates it, empty.
    if (node.hasProperty (Ids::collections))
        m.collections = splitCollections (node.getProperty (Ids::collections).toString());
    m.analysis = node.getProperty (Ids::analysis, defaults.analysis).toString();
    return m;
}
} // namespace qv
