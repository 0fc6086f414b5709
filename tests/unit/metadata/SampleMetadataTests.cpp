// The metadata record, its identifiers and the collections text rule.
#include "library/MetadataStore.h"

#include <gtest/gtest.h>

// These tests pin the metadata record as a contract. They cover the values a fresh record holds,
// the exact text of its identifiers, the rule that packs collection names into one string, and a
// trip through a ValueTree node. The last test ties the others together: a property missing from a
// node reads back as the value that the first test expects of a fresh record.
TEST (SampleMetadata, defaults)
{
    const qv::SampleMetadata m;
    EXPECT_TRUE (m.uuid.isEmpty());
    EXPECT_EQ (m.rootNote, 60);
    EXPECT_FALSE (m.sustainLoop);
    EXPECT_EQ (m.loopStart, -1.0);
    EXPECT_EQ (m.loopEnd, -1.0);
    EXPECT_EQ (m.trimStart, -1.0);
    EXPECT_EQ (m.trimEnd, -1.0);
    EXPECT_EQ (m.fadeInMs, 0.0f);
    EXPECT_EQ (m.fadeOutMs, 0.0f);
    EXPECT_EQ (m.fadeInCurve, 0);
    EXPECT_EQ (m.fadeOutCurve, 0);
    EXPECT_FALSE (m.favorite);
    EXPECT_TRUE (m.collections.isEmpty());
    EXPECT_TRUE (m.analysis.isEmpty());
}

TEST (SampleMetadata, identifierTexts)
{
    using Ids = qv::MetadataIds;
    // The texts are spelled out by hand because they are the property names in the tree. A
    // property stored under another spelling would count as absent on reading.
    const std::pair<juce::Identifier, const char*> cases[] = {
        { Ids::sampleMetadataStore, "SampleMetadataStore" },
        { Ids::sample, "Sample" },
        { Ids::path, "path" },
        { Ids::uuid, "uuid" },
        { Ids::rootNote, "rootNote" },
        { Ids::sustainLoop, "sustainLoop" },
        { Ids::loopStart, "loopStart" },
        { Ids::loopEnd, "loopEnd" },
        { Ids::favorite, "favorite" },
        { Ids::collections, "collections" },
        { Ids::analysis, "analysis" },
        { Ids::trimStart, "trimStart" },
        { Ids::trimEnd, "trimEnd" },
        { Ids::fadeInMs, "fadeInMs" },
        { Ids::fadeOutMs, "fadeOutMs" },
        { Ids::fadeInCurve, "fadeInCurve" },
        { Ids::fadeOutCurve, "fadeOutCurve" },
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ (id.toString(), text);
}

TEST (SampleMetadata, collectionsTextRule)
{
    // An empty text means no names at all, not one empty name. Empty names between or beside
    // separators are kept, so "a||b" gives three names and "|" gives two.
    const struct
    {
        const char* stored;
        juce::StringArray names;
    } cases[] = {
        { "", {} },
        { "drums", { "drums" } },
        { "drums|keys", { "drums", "keys" } },
        { "a||b", { "a", "", "b" } },
        { "|", { "", "" } },
    };
    // Each row is checked in both directions, so splitting and joining must be exact inverses for
    // these cases.
    for (const auto& c : cases)
    {
        EXPECT_EQ (qv::splitCollections (c.stored), c.names) << c.stored;
        EXPECT_EQ (qv::joinCollections (c.names), c.stored) << c.stored;
    }
    // A name that itself holds the separator comes back as two names.
    EXPECT_EQ (qv::splitCollections (qv::joinCollections ({ "x|y" })).size(), 2);
}

TEST (SampleMetadata, propertiesRoundTripAndAbsentOnesTakeDefaults)
{
    // Every field gets a value other than its default, so a property lost on the way would show
    // up. The fractions, such as 100.5 and 0.25, are exact in binary, which lets plain equality
    // hold.
    qv::SampleMetadata m;
    m.uuid = "0123456789abcdef0123456789abcdef";
    m.rootNote = 45;
    m.sustainLoop = true;
    m.loopStart = 100.5;
    m.loopEnd = 2000.0;
    m.trimStart = 10.0;
    m.trimEnd = 4000.0;
    m.fadeInMs = 12.5f;
    m.fadeOutMs = 0.25f;
    // The two curves differ, so swapping fade-in with fade-out would fail.
    m.fadeInCurve = 3;
    m.fadeOutCurve = 4;
    m.favorite = true;
    m.collections = { "one", "two" };
    m.analysis = "opaque";

    juce::ValueTree node (qv::MetadataIds::sample);
    qv::writeMetadataProperties (node, m);
    const auto back = qv::readMetadataProperties (node);
    EXPECT_EQ (back.uuid, m.uuid);
    EXPECT_EQ (back.rootNote, m.rootNote);
    EXPECT_EQ (back.sustainLoop, m.sustainLoop);
    EXPECT_EQ (back.loopStart, m.loopStart);
    EXPECT_EQ (back.loopEnd, m.loopEnd);
    EXPECT_EQ (back.trimStart, m.trimStart);
    EXPECT_EQ (back.trimEnd, m.trimEnd);
    EXPECT_EQ (back.fadeInMs, m.fadeInMs);
    EXPECT_EQ (back.fadeOutMs, m.fadeOutMs);
    EXPECT_EQ (back.fadeInCurve, m.fadeInCurve);
    EXPECT_EQ (back.fadeOutCurve, m.fadeOutCurve);
    EXPECT_EQ (back.favorite, m.favorite);
    EXPECT_EQ (back.collections, m.collections);
    EXPECT_EQ (back.analysis, m.analysis);

    juce::ValueTree favouriteOnly (qv::MetadataIds::sample);
    favouriteOnly.setProperty (qv::MetadataIds::favorite, true, nullptr);
    const auto partial = qv::readMetadataProperties (favouriteOnly);
    EXPECT_EQ (partial.rootNote, 60);
    EXPECT_TRUE (partial.favorite);
    EXPECT_EQ (partial.trimEnd, -1.0);
}
