#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qv::host
{
struct Options
{
    juce::File bundle;
    juce::StringArray extra; // options after the bundle, read by the tool's further steps
};

Options parseOptions (const juce::StringArray& args);
juce::String optionsUsage();

/** Loads the bundle, prints its description, buses and parameters, and runs any further steps
    the options ask for. Returns the process exit code. */
int run (const Options& options);

/** What a DAW shows of a loaded plug-in, as text. */
juce::String describe (const juce::PluginDescription& description, juce::AudioPluginInstance& instance);
} // namespace qv::host
