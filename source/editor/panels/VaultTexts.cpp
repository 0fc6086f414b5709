/*
 * Turns recorded seconds, printed paths and Vault settings into short texts, keeping no state.
 * Button texts name the present setting briefly, while the switched texts spell it out for the
 * status line; both split the bit depths at 24.
 */
#include "editor/panels/VaultTexts.h"

#include "editor/StatusTexts.h"
#include "vault/Printing.h"

namespace qv::vault
{
juce::String clockText (double seconds)
{
    // Zero or negative seconds give STOP 0:00. The cast drops fractions, so 65.9 becomes 65 and
    // reads STOP 1:05, padded to two digits.
    const auto whole = seconds > 0.0 ? (juce::int64) seconds : (juce::int64) 0;
    return "STOP " + juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String vaulted (const juce::String& takePath)
{
    return "VAULTED / " + status::shownFileName (takePath);
}
juce::String printed (const juce::String& filePath)
{
    return "PRINTED / " + status::shownFileName (filePath);
}
juce::String kitPrinted (const juce::String& folderPath)
{
    return "KIT PRINTED / " + status::shownFileName (folderPath) + " / 8 PADS";
}

juce::String channelsText (bool stereo)
{
    return stereo ? "STEREO" : "MONO";
}
juce::String bitsText (int bits)
{
    return bits >= 24 ? "24 BIT" : "16 BIT";
}

juce::String kitScaleName (int kitScale)
{
    return kitScaleWord (kitScale);
}

juce::String channelsSwitched (bool nowStereo)
{
    return nowStereo ? "VAULT CUTS STEREO" : "VAULT CUTS MONO (L+R)";
}
juce::String bitsSwitched (int nowBits)
{
    return nowBits >= 24 ? "VAULT CUTS 24-BIT" : "VAULT CUTS 16-BIT (S2400 NATIVE)";
}
juce::String kitScaleSwitched (int nowKitScale)
{
    return "KIT PADS FOLLOW " + kitScaleName (nowKitScale) + " FROM THE ROOT";
}
} // namespace qv::vault
