// Which settings field every parameter fills and how its raw value converts, against numbers
// written out by hand: raw values at the range's ends, at the default, outside the range, between
// whole numbers and not finite; and the replacement of values that are not finite in a snapshot.
#include "engine/EngineSettings.h"
#include "processor/QuorvelProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
// NaN compares unequal even to itself, so it only serves as an input here; the expected results
// are always finite numbers.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Both settings structs taken together, so that one accessor type can reach a field in either, and
// a check can notice a parameter that moves a field in the wrong one.
struct Snapshots
{
    qv::EngineSettings engine;
    qv::LofiSettings lofi;
};

using Field = double (*) (const Snapshots&);

// One raw value and the setting it must turn into.
struct Conversion
{
    float raw;
    // A double holds each float, int and bool field exactly, so results are compared with ==. This
    // needs fractions that a float stores exactly, such as 0.25 or 42.5; an expected 0.1 would not
    // equal a float field holding 0.1f.
    double setting;
};

// Ties a parameter to the one field it fills. The accessors are lambdas without captures, which is
// why they convert to a plain function pointer.
struct BindingCase
{
    const char* id;
    Field field; // null: the parameter fills no field of either snapshot
    // Used in two ways: as the raw value that puts the parameter at its default, and as the value
    // its field must then show.
    double defaultSetting;
    // When field is null the setting half of these pairs is not looked at; the raw values still
    // serve to show that no other field moves.
    std::vector<Conversion> conversions;
};

// The rows follow four rules. Floats pass through unclamped, so attack -3 stays -3. Whole numbers
// drop their fraction towards zero, so tuneCoarse 11.9 gives 11 and -7.9 gives -7, also without a
// clamp. Switches are on only above 0.5, so dropOn 0.5 is off, 0.51 and 2 are on. A value that is
// not finite gives the default, so voices gets 8 from NaN.
const std::vector<BindingCase>& bindingCases()
{
    // Built once on the first call and shared afterwards. Tests compare the addresses of rows from
    // separate calls, which only works because each call returns this same vector.
    static const std::vector<BindingCase> cases {
        { "attack",
          [] (const Snapshots& s) -> double { return s.engine.attack; },
          1,
          { { 0, 0 },
            { 5000, 5000 },
            { 1, 1 },
            { 2.5f, 2.5 },
            { -3, -3 },
            { 9000, 9000 },
            { notANumber, 1 },
            { infinity, 1 },
            { -infinity, 1 } } },
        { "decay",
          [] (const Snapshots& s) -> double { return s.engine.decay; },
          500,
          { { 1, 1 }, { 10000, 10000 }, { 500, 500 }, { 0.25f, 0.25 }, { 20000, 20000 }, { notANumber, 500 }, { infinity, 500 } } },
        { "sustain",
          [] (const Snapshots& s) -> double { return s.engine.sustain; },
          1,
          { { 0, 0 }, { 1, 1 }, { 0.25f, 0.25 }, { -0.5f, -0.5 }, { 1.5f, 1.5 }, { notANumber, 1 } } },
        { "release",
          [] (const Snapshots& s) -> double { return s.engine.release; },
          200,
          { { 1, 1 }, { 20000, 20000 }, { 200, 200 }, { 30000, 30000 }, { notANumber, 200 } } },
        { "tuneCoarse",
          [] (const Snapshots& s) -> double { return s.engine.tuneCoarse; },
          0,
          { { -24, -24 },
            { 24, 24 },
            { 0, 0 },
            { 11.9f, 11 },
            { -7.9f, -7 },
            { -30, -30 },
            { 30, 30 },
            { notANumber, 0 },
            { -infinity, 0 } } },
        { "tuneFine",
          [] (const Snapshots& s) -> double { return s.engine.tuneFine; },
          0,
          { { -100, -100 }, { 100, 100 }, { 0, 0 }, { 12.5f, 12.5 }, { 250, 250 }, { notANumber, 0 } } },
        { "pbRange",
          [] (const Snapshots& s) -> double { return s.engine.pbRange; },
          2,
          { { 0, 0 }, { 12, 12 }, { 2, 2 }, { 5.5f, 5 }, { -1, -1 }, { 40, 40 }, { notANumber, 2 } } },
        { "glideMode",
          [] (const Snapshots& s) -> double { return s.engine.glideMode; },
          0,
          { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 1.9f, 1 }, { 5, 5 }, { notANumber, 0 } } },
        { "glideTime",
          [] (const Snapshots& s) -> double { return s.engine.glideTime; },
          200,
          { { 1, 1 }, { 2000, 2000 }, { 200, 200 }, { 0, 0 }, { notANumber, 200 } } },
        { "dropOn",
          [] (const Snapshots& s) -> double { return s.engine.dropOn; },
          0,
          { { 0, 0 }, { 1, 1 }, { 0.5f, 0 }, { 0.51f, 1 }, { -1, 0 }, { 2, 1 }, { notANumber, 0 }, { infinity, 0 } } },
        { "dropSemis",
          [] (const Snapshots& s) -> double { return s.engine.dropSemis; },
          12,
          { { 0, 0 }, { 24, 24 }, { 12, 12 }, { 23.75f, 23 }, { -3, -3 }, { notANumber, 12 } } },
        { "dropTime",
          [] (const Snapshots& s) -> double { return s.engine.dropTime; },
          300,
          { { 10, 10 }, { 2000, 2000 }, { 300, 300 }, { 5, 5 }, { notANumber, 300 } } },
        { "voiceMode",
          [] (const Snapshots& s) -> double { return s.engine.mono; },
          0,
          { { 0, 0 }, { 1, 1 }, { 0.5f, 0 }, { 0.75f, 1 }, { 3, 1 }, { notANumber, 0 } } },
        { "voices",
          [] (const Snapshots& s) -> double { return s.engine.voices; },
          8,
          { { 1, 1 }, { 16, 16 }, { 8, 8 }, { 15.5f, 15 }, { 0, 0 }, { 40, 40 }, { notANumber, 8 } } },
        { "velSens",
          [] (const Snapshots& s) -> double { return s.engine.velSens; },
          1,
          { { 0, 0 }, { 1, 1 }, { 0.5f, 0.5 }, { 2, 2 }, { notANumber, 1 } } },
        { "trigMode",
          [] (const Snapshots& s) -> double { return s.engine.oneShot; },
          0,
          { { 0, 0 }, { 1, 1 }, { 0.5f, 0 }, { notANumber, 0 } } },
        { "pitchMode",
          [] (const Snapshots& s) -> double { return s.engine.stretch; },
          0,
          { { 0, 0 }, { 1, 1 }, { 0.5f, 0 }, { notANumber, 0 } } },
        { "drive",
          [] (const Snapshots& s) -> double { return s.lofi.drive; },
          0,
          { { 0, 0 }, { 100, 100 }, { 42.5f, 42.5 }, { 150, 150 }, { notANumber, 0 } } },
        { "lofiOn",
          [] (const Snapshots& s) -> double { return s.lofi.on; },
          0,
          { { 0, 0 }, { 1, 1 }, { 0.5f, 0 }, { notANumber, 0 } } },
        { "lofiBits",
          [] (const Snapshots& s) -> double { return s.lofi.bits; },
          12,
          { { 4, 4 }, { 16, 16 }, { 12, 12 }, { 7.75f, 7 }, { 2, 2 }, { notANumber, 12 } } },
        { "lofiRate",
          [] (const Snapshots& s) -> double { return s.lofi.rate; },
          26040,
          { { 1000, 1000 }, { 44100, 44100 }, { 26040, 26040 }, { 96000, 96000 }, { notANumber, 26040 } } },
        { "lofiHardBits",
          [] (const Snapshots& s) -> double { return s.lofi.hardBits; },
          0,
          { { 0, 0 }, { 1, 1 }, { 0.5f, 0 }, { notANumber, 0 } } },
        { "filterHP",
          [] (const Snapshots& s) -> double { return s.lofi.highPassHz; },
          20,
          { { 20, 20 }, { 2000, 2000 }, { 10, 10 }, { notANumber, 20 } } },
        { "filterLP",
          [] (const Snapshots& s) -> double { return s.lofi.lowPassHz; },
          20000,
          { { 200, 200 }, { 20000, 20000 }, { 30000, 30000 }, { notANumber, 20000 } } },
        { "outputGain", nullptr, 0, { { -24, 0 }, { 12, 0 }, { -200, 0 }, { notANumber, 0 } } },
        { "lofiMix",
          [] (const Snapshots& s) -> double { return s.lofi.mix; },
          100,
          { { 0, 0 }, { 100, 100 }, { 50, 50 }, { -10, -10 }, { notANumber, 100 } } },
        { "reverseOn", nullptr, 0, { { 1, 0 }, { notANumber, 0 } } },
    };
    return cases;
}

// A default snapshot is usable while compiling, so the engine's start values are fixed then.
static_assert (qv::EngineSettings {}.voices == 8 && qv::LofiSettings {}.rate == 26040.0f);

// Holds a processor whose parameters all start at the table's defaults, so that a test can move
// one and blame any other change on it.
class SettingsBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Exact defaults: a skewed parameter's own default reads back only nearly.
        for (const auto& c : bindingCases())
            setRaw (c.id, (float) c.defaultSetting);
    }

    // Stores into the raw atomic without going through the parameter, so out of range, fractional
    // and non-finite values reach the conversion as they are. The id must exist.
    void setRaw (const char* id, float raw) { processor.getParameterTree().getRawParameterValue (id)->store (raw); }

    // Converts the current raw values anew on each call, so the result is not affected by a later
    // setRaw.
    Snapshots snapshots() const { return { processor.makeEngineSettings(), processor.makeLofiSettings() }; }

    qv::QuorvelProcessor processor;
};
} // namespace

// Three checks work together: a set as large as the table rules out duplicate ids, equal counts
// rule out a size mismatch, and the loop looks up each of the processor's ids in the set.
TEST_F (SettingsBinding, everyParameterHasACase)
{
    std::set<std::string> ids;
    for (const auto& c : bindingCases())
        ids.insert (c.id);
    EXPECT_EQ (ids.size(), bindingCases().size());
    EXPECT_EQ (ids.size(), (size_t) processor.getParameters().size());
    for (const auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            EXPECT_EQ (ids.count (withId->getParameterID().toStdString()), 1u) << withId->getParameterID();
}

// Looks at default-constructed structs only, without the processor's values, so a changed initial
// value in a struct fails here even if the parameter's default stays the same.
TEST_F (SettingsBinding, defaultSnapshotsHoldTheParameterDefaults)
{
    const Snapshots defaults;
    for (const auto& c : bindingCases())
        if (c.field != nullptr)
            EXPECT_EQ (c.field (defaults), c.defaultSetting) << c.id;
}

TEST_F (SettingsBinding, eachRawValueFillsItsOwnFieldWithItsConversion)
{
    for (const auto& c : bindingCases())
    {
        for (const auto& conversion : c.conversions)
        {
            // Names the row and the raw value in each failure message inside this scope, since the
            // checks below sit in nested loops.
            SCOPED_TRACE (std::string (c.id) + " raw " + std::to_string (conversion.raw));
            setRaw (c.id, conversion.raw);
            const auto s = snapshots();
            // Put back before the checks, so the next conversion starts from defaults again. The
            // snapshot s was taken before this and keeps the moved value.
            setRaw (c.id, (float) c.defaultSetting);

            // outputGain and reverseOn fill no field and skip this check; for them the loop below
            // is the whole test.
            if (c.field != nullptr)
                EXPECT_EQ (c.field (s), conversion.setting);
            // Rows are told apart by address, so only the moved parameter's own row is left out.
            for (const auto& other : bindingCases())
                if (other.field != nullptr && &other != &c)
                    EXPECT_EQ (other.field (s), other.defaultSetting) << "moved: " << other.id;
        }
    }
}

// Calls withFiniteValues directly, without a processor, so the replacement is tested apart from
// the conversion of raw values.
TEST (SettingsFiniteValues, onlyFloatsThatAreNotFiniteBecomeTheirDefaults)
{
    for (const float bad : { notANumber, infinity, -infinity })
    {
        SCOPED_TRACE (bad);
        qv::EngineSettings e;
        // The eight float fields of the struct, all bad at once.
        e.attack = e.decay = e.sustain = e.release = e.tuneFine = e.glideTime = e.dropTime = e.velSens = bad;
        // The whole numbers are deliberately outside their parameters' ranges (-99 against -24 to
        // 24, 99 voices against 16), so a clamp or a reset to the default would show.
        e.tuneCoarse = -99;
        e.pbRange = 99;
        e.glideMode = 7;
        // All four switches default to off, so turning them on reveals a reset.
        e.dropOn = e.mono = e.oneShot = e.stretch = true;
        e.dropSemis = 99;
        e.voices = 99;
        const auto cleanEngine = qv::withFiniteValues (e);
        // Expected values are spelled out rather than taken from a default-constructed struct, so
        // a changed default shows here too.
        EXPECT_EQ (cleanEngine.attack, 1.0f);
        EXPECT_EQ (cleanEngine.decay, 500.0f);
        EXPECT_EQ (cleanEngine.sustain, 1.0f);
        EXPECT_EQ (cleanEngine.release, 200.0f);
        EXPECT_EQ (cleanEngine.tuneFine, 0.0f);
        EXPECT_EQ (cleanEngine.glideTime, 200.0f);
        EXPECT_EQ (cleanEngine.dropTime, 300.0f);
        EXPECT_EQ (cleanEngine.velSens, 1.0f);
        EXPECT_EQ (cleanEngine.tuneCoarse, -99);
        EXPECT_EQ (cleanEngine.pbRange, 99);
        EXPECT_EQ (cleanEngine.glideMode, 7);
        EXPECT_TRUE (cleanEngine.dropOn && cleanEngine.mono && cleanEngine.oneShot && cleanEngine.stretch);
        EXPECT_EQ (cleanEngine.dropSemis, 99);
        EXPECT_EQ (cleanEngine.voices, 99);

        qv::LofiSettings l;
        l.drive = l.rate = l.mix = l.highPassHz = l.lowPassHz = bad;
        l.on = l.hardBits = true;
        // Below the parameter's minimum of 4 and different from the default of 12, so both a clamp
        // and a reset would be noticed.
        l.bits = 2;
        const auto cleanLofi = qv::withFiniteValues (l);
        EXPECT_EQ (cleanLofi.drive, 0.0f);
        EXPECT_EQ (cleanLofi.rate, 26040.0f);
        EXPECT_EQ (cleanLofi.mix, 100.0f);
        EXPECT_EQ (cleanLofi.highPassHz, 20.0f);
        EXPECT_EQ (cleanLofi.lowPassHz, 20000.0f);
        EXPECT_TRUE (cleanLofi.on && cleanLofi.hardBits);
        EXPECT_EQ (cleanLofi.bits, 2);
    }
}

// The counterpart of the test above: being finite is the only condition, and ranges play no part.
// A clamp added to withFiniteValues would fail here.
TEST (SettingsFiniteValues, finiteValuesOutsideTheRangesStay)
{
    qv::EngineSettings e;
    // Each value lies outside its parameter's range, some below and some above: attack starts at
    // 0, decay at 1, and release ends at 20000.
    e.attack = -3.0f;
    e.decay = 0.25f;
    e.sustain = 1.5f;
    e.release = 30000.0f;
    e.tuneFine = 250.0f;
    e.glideTime = 0.0f;
    e.dropTime = 5.0f;
    e.velSens = 2.0f;
    const auto cleanEngine = qv::withFiniteValues (e);
    EXPECT_EQ (cleanEngine.attack, -3.0f);
    EXPECT_EQ (cleanEngine.decay, 0.25f);
    EXPECT_EQ (cleanEngine.sustain, 1.5f);
    EXPECT_EQ (cleanEngine.release, 30000.0f);
    EXPECT_EQ (cleanEngine.tuneFine, 250.0f);
    EXPECT_EQ (cleanEngine.glideTime, 0.0f);
    EXPECT_EQ (cleanEngine.dropTime, 5.0f);
    EXPECT_EQ (cleanEngine.velSens, 2.0f);

    // The same for the five lofi floats, such as a mix of -10 where the parameter runs from 0 to
    // 100.
    qv::LofiSettings l;
    l.drive = 150.0f;
    l.rate = 96000.0f;
    l.mix = -10.0f;
    l.highPassHz = 10.0f;
    l.lowPassHz = 30000.0f;
    const auto cleanLofi = qv::withFiniteValues (l);
    EXPECT_EQ (cleanLofi.drive, 150.0f);
    EXPECT_EQ (cleanLofi.rate, 96000.0f);
    EXPECT_EQ (cleanLofi.mix, -10.0f);
    EXPECT_EQ (cleanLofi.highPassHz, 10.0f);
    EXPECT_EQ (cleanLofi.lowPassHz, 30000.0f);
}
