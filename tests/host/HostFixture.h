#pragma once

// Loads the built Quorvel.vst3 bundle through JUCE's VST3 hosting, as a DAW would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace qv::host
{
inline juce::File pluginBundle()
{
    return juce::File (QV_PLUGIN_BUNDLE);
}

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

inline constexpr const char* trailerMagic = "JUCEPrivateData";

/** The host's state of an instance, as a DAW saves it with the project. */
inline juce::MemoryBlock hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

/** The VST3 component chunk of the host's state: the plug-in's own state followed by the
    wrapper's trailer (8 zero bytes, its private tree, that tree's size as int64, the magic). */
inline juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    const auto block = hostState (instance);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return chunk;
}

/** Hands raw bytes to the plug-in's component as its state, as a host restoring a project does. */
inline void setComponentState (juce::AudioPluginInstance& instance, const void* data, size_t size)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    instance.setStateInformation (blob.getData(), (int) blob.getSize());
}

/** The plug-in's own state bytes: the component chunk without the wrapper's trailer. */
inline juce::MemoryBlock pluginState (juce::AudioPluginInstance& instance)
{
    const auto chunk = componentState (instance);

    const auto magicSize = std::strlen (trailerMagic);
    if (chunk.getSize() < magicSize + 16)
        return {};
    const auto* bytes = static_cast<const char*> (chunk.getData());
    int64_t privateSize = 0;
    std::memcpy (&privateSize, bytes + chunk.getSize() - magicSize - 8, 8);
    const auto ours = chunk.getSize() - magicSize - 8 - (size_t) privateSize - 8;
    return { bytes, ours };
}

/** The plug-in's own state tree inside the host's state. */
inline juce::ValueTree pluginStateTree (juce::AudioPluginInstance& instance)
{
    const auto bytes = pluginState (instance);
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

/** Holds a note for the given number of blocks, then stops all sound; what the host heard. */
inline juce::AudioBuffer<float> playNote (juce::AudioPluginInstance& plugin, int note, int blocks, int blockSize)
{
    juce::AudioBuffer<float> out (2, blocks * blockSize), buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        if (b == blocks - 1)
            midi.addEvent (juce::MidiMessage::allSoundOff (1), blockSize - 1);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, buffer, c, 0, blockSize);
    }
    return out;
}
} // namespace qv::host
