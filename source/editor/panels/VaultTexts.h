#pragma once

#include <juce_core/juce_core.h>

// What the Vault's controls say: their button texts and the status texts they raise.
namespace qv::vault
{
inline constexpr const char* recordText = "VAULT REC";
inline constexpr const char* takeStopped = "TAKE STOPPED / CUTTING TO 48K";
inline constexpr const char* rolling = "VAULT ROLLING / PLAY - CLICK AGAIN TO STOP";
/** A take the disk stopped taking: it ended there, with what reached the disk. */
inline constexpr const char* cutShort = "TAKE CUT SHORT / DISK WRITE FAILED";

/** The record button while a take rolls: "STOP m:ss" of the whole seconds recorded. */
juce::String clockText (double seconds);

/** Announces a take filed into the Vault: "VAULTED / " and its file name in capitals. */
juce::String vaulted (const juce::String& takePath);
/** "PRINTED / " and the printed file's name in capitals. */
juce::String printed (const juce::String& filePath);
/** "KIT PRINTED / ", the kit folder's name in capitals and " / 8 PADS". */
juce::String kitPrinted (const juce::String& folderPath);

/** "STEREO" or "MONO". */
juce::String channelsText (bool stereo);
/** "24 BIT" from 24 bits up, else "16 BIT". */
juce::String bitsText (int bits);
/** "MAJOR" for 1, "CHROMATIC" for 2, "MINOR" for anything else. */
juce::String kitScaleName (int kitScale);

/** What switching the channels, the bit depth or the kit scale says, for the new setting. */
juce::String channelsSwitched (bool nowStereo);
juce::String bitsSwitched (int nowBits);
juce::String kitScaleSwitched (int nowKitScale);
} // namespace qv::vault
