// Recording a take into the Vault from the plug-in's own "VAULT REC" control, clicked with the X
// server's pointer in the host's window, while the host plays MIDI through the built bundle: the
// take that lands in the Vault folder holds what the host received, at its pitch and level.
#include "AudioMeasure.h"
#include "HostFixture.h"
#include "HostWindow.h"
#include "ScopedEnvironment.h"
#include "SyntheticMouse.h"
#include "TestFiles.h"

using namespace qv::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int note = 76; // E4, seven semitones above the sample's A3

// "VAULT REC" in the plug-in's window at full size: the library panel's corner plus the button's
// place in it, at the button's middle.
const juce::Point<int> recordButton { 70 + 11 + 47, 166 + 126 + 14 };

struct Recording
{
    void process (int blocks, bool noteOnFirst)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (noteOnFirst && b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            const int at = heard.getNumSamples();
            heard.setSize (2, at + blockSize, true);
            for (int c = 0; c < 2; ++c)
                heard.copyFrom (c, at, buffer, c, 0, blockSize);
        }
    }

    void clickRecord (juce::Component& window)
    {
        mouse.moveTo (mouse.screenOrigin (window) + recordButton);
        pump (100);
        mouse.press();
        pump (60);
        mouse.release();
        pump (200);
    }

    juce::Array<juce::File> takes() const
    {
        // Finished takes only: the take being recorded lies beside them as a hidden temporary file.
        return folder.file ("vault").findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.wav");
    }

    qv::test::TempFolder folder;
    SyntheticMouse mouse;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> heard { 2, 0 };
};

juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

TEST (HostVault, aTakeStartedFromTheWindowHoldsWhatTheHostReceived)
{
    QV_REQUIRE_DISPLAY();
    Recording r;
    const auto wav = r.folder.file ("tone A3.wav");
    ASSERT_TRUE (qv::test::writeWav (wav, qv::test::makeSine (440.0, rate, (int) rate * 4, 0.5f), rate));
    {
        const qv::test::ScopedEnvironment load ("QUORVEL_AUTOLOAD", wav.getFullPathName());
        const qv::test::ScopedEnvironment vault ("QUORVEL_VAULT_DIR", r.folder.file ("vault").getFullPathName());
        r.plugin = createPlugin (rate, blockSize);
    }
    ASSERT_NE (r.plugin, nullptr);
    ASSERT_TRUE (r.mouse.isAvailable()) << "the X server's XTEST extension (libXtst) is needed";
    const qv::test::ScopedEnvironment vault ("QUORVEL_VAULT_DIR", r.folder.file ("vault").getFullPathName());
    r.plugin->prepareToPlay (rate, blockSize);
    {
        EditorWindow window (*r.plugin);
        ASSERT_NE (window.editor, nullptr);
        pump (500);
        ASSERT_EQ (window.editor->getWidth(), 1421);

        r.clickRecord (*window.editor);
        r.process ((int) (1.5 * rate) / blockSize, true);
        r.clickRecord (*window.editor);
        r.process ((int) (0.5 * rate) / blockSize, false);

        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (r.takes().isEmpty() && juce::Time::getMillisecondCounter() < end)
            pump (50);
        pump (300);
    }

    const auto takes = r.takes();
    ASSERT_EQ (takes.size(), 1) << "no take reached the Vault folder";
    double takeRate = 0.0;
    const auto take = readWav (takes[0], takeRate);
    EXPECT_EQ (takeRate, 48000.0);
    ASSERT_EQ (take.getNumChannels(), 2);
    ASSERT_GT (take.getNumSamples(), (int) rate);

    // The take starts with the first block after the click, the one with the note-on.
    const int from = (int) (0.2 * rate);
    const int length = (int) (0.8 * rate);
    const double expectedHz = 440.0 * std::pow (2.0, 7.0 / 12.0);
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* recorded = take.getReadPointer (channel, from);
        const float* received = r.heard.getReadPointer (channel, from);
        EXPECT_NEAR (qv::test::zeroCrossingFrequency (received, 0, length, rate), expectedHz, 2.0) << channel;
        EXPECT_NEAR (qv::test::zeroCrossingFrequency (recorded, 0, length, rate), expectedHz, 2.0) << channel;

        const double heardLevel = qv::test::rms (received, length);
        ASSERT_GT (heardLevel, 0.05) << channel;
        EXPECT_NEAR (qv::test::rms (recorded, length) / heardLevel, 1.0, 0.02) << channel;

        // Sample for sample, within the 16-bit form's steps.
        float largest = 0.0f;
        for (int i = 0; i < length; ++i)
            largest = std::max (largest, std::abs (recorded[i] - received[i]));
        EXPECT_LT (largest, 1.0e-3f) << channel;
    }
    r.plugin->releaseResources();
}
