/*
 * Loads a VST3 bundle, prints what it reports about itself, then optionally plays a phrase through
 * it and takes a screenshot. parseOptions() separates the bundle from the remaining arguments, and
 * run() passes those to the play and screenshot parsers before it touches the bundle, so a
 * mistyped option fails early. The exit code is 2 for bad options and 1 when no plug-in can be
 * found or created; after that the further steps decide it.
 */
#include "HostTool.h"
#include "PlayPhrase.h"
#include "Screenshot.h"

#include <iostream>

namespace qv::host
{
Options parseOptions (const juce::StringArray& args)
{
    // With no arguments the bundle stays a default juce::File, which main() takes as the cue to
    // print the usage text.
    Options options;
    if (! args.isEmpty())
    {
        options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        for (int i = 1; i < args.size(); ++i)
            options.extra.add (args[i]);
    }
    return options;
}

juce::String optionsUsage()
{
    return playUsage() + screenshotUsage();
}

namespace
{
juce::String channelSetName (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

juce::String describeBuses (juce::AudioPluginInstance& instance)
{
    juce::String text;
    for (const bool isInput : { true, false })
    {
        const int count = instance.getBusCount (isInput);
        text << (isInput ? "inputs: " : "outputs: ") << count << " bus(es)\n";
        for (int i = 0; i < count; ++i)
        {
            const auto* bus = instance.getBus (isInput, i);
            text << "  \"" << bus->getName() << "\" " << channelSetName (bus->getCurrentLayout()) << "\n";
        }
    }
    return text;
}

juce::String describeParameters (juce::AudioPluginInstance& instance)
{
    juce::String text;
    int index = 0;
    for (auto* p : instance.getParameters())
    {
        const auto name = p->getName (100);
        // Skipped parameters do not advance the index, so the numbers printed run without gaps and
        // need not match the host's own parameter indices.
        if (! p->isAutomatable() || name == "Bypass" || name.startsWith ("MIDI CC"))
            continue;
        // Parameter values are normalised, so the texts for 0 and 1 are the two ends of the range.
        text << juce::String (++index).paddedLeft (' ', 2) << "  " << name.paddedRight (' ', 16) << " default "
             << p->getText (p->getDefaultValue(), 100) << "  range " << p->getText (0.0f, 100) << " .. "
             << p->getText (1.0f, 100) << "\n";
    }
    // The count is known once the loop is done, so the heading is put in front afterwards.
    return "parameters: " + juce::String (index) + "\n" + text;
}
} // namespace

juce::String describe (const juce::PluginDescription& d, juce::AudioPluginInstance& instance)
{
    juce::String text;
    text << "name: " << d.name << "\n"
         << "manufacturer: " << d.manufacturerName << "\n"
         << "version: " << d.version << "\n"
         << "format: " << d.pluginFormatName << "\n"
         << "category: " << d.category << "\n"
         << "instrument: " << (d.isInstrument ? "yes" : "no") << "\n"
         << "accepts MIDI: " << (instance.acceptsMidi() ? "yes" : "no") << "\n"
         << "produces MIDI: " << (instance.producesMidi() ? "yes" : "no") << "\n"
         << "tail: " << instance.getTailLengthSeconds() << " s\n"
         << "programs: " << instance.getNumPrograms() << "\n"
         << describeBuses (instance) << describeParameters (instance);
    return text;
}

int run (const Options& options)
{
    juce::String playError;
    const auto play = parsePlayRequest (options.extra, playError);
    if (playError.isNotEmpty())
    {
        std::cerr << playError << "\n";
        return 2;
    }
    // The sample reaches the plug-in through an environment variable, so this must happen before
    // the instance is created. playPhrase() just checks that it arrived.
    if (play.has_value())
        prepareAutoload (*play);

    juce::String screenshotError;
    const auto screenshot = parseScreenshotRequest (options.extra, screenshotError);
    if (screenshotError.isNotEmpty())
    {
        std::cerr << screenshotError << "\n";
        return 2;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, options.bundle.getFullPathName());
    if (found.isEmpty())
    {
        std::cerr << "No VST3 plug-in found in " << options.bundle.getFullPathName() << "\n";
        return 1;
    }

    juce::String error;
    // If the bundle holds several plug-ins, the first is used. The rate and block size equal those
    // that playPhrase() prepares with.
    auto instance = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << "Could not create the plug-in: " << error << "\n";
        return 1;
    }

    std::cout << describe (*found.getFirst(), *instance);
    // A failed phrase ends the run with its own code, and no screenshot is taken.
    if (play.has_value())
        if (const int result = playPhrase (*instance, *play); result != 0)
            return result;
    return screenshot.has_value() ? takeScreenshot (*instance, *screenshot) : 0;
}
} // namespace qv::host
