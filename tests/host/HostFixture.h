#pragma once

// Loads the built Quorvel.vst3 bundle through JUCE's VST3 hosting, as a DAW would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace qv::host
{
inline juce::File pluginBundle() { return juce::File (QV_PLUGIN_BUNDLE); }

/** The description the VST3 factory of the bundle reports (exactly one class). */
inline juce::PluginDescription describePlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, pluginBundle().getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

/** A new instance of the plug-in, or null with a test failure. */
inline std::unique_ptr<juce::AudioPluginInstance> createPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describePlugin(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** The plug-in's own parameters: automatable and not the wrapper's bypass (JUCE's VST3 client adds
    hidden MIDI-controller parameters as well). */
inline juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* p : instance.getParameters())
        if (p->isAutomatable() && p->getName (100) != "Bypass" && ! p->getName (100).startsWith ("MIDI CC"))
            result.add (p);
    return result;
}

/** The parameter whose name is given, or null. */
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : ownParameters (instance))
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace qv::host
