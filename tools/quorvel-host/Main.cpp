// quorvel-host: a headless VST3 host that loads a Quorvel bundle the way a DAW does and prints
// what the DAW would see.
#include "HostTool.h"

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto options = qv::host::parseOptions (args);
    if (options.bundle == juce::File())
    {
        std::cerr << "usage: quorvel-host <path to Quorvel.vst3>" << qv::host::optionsUsage() << "\n";
        return 2;
    }
    return qv::host::run (options);
}
