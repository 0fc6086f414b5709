#pragma once

#include "editor/FileChooserSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv
{
class QuorvelProcessor;

/** The cabinet's view of the shared sample library and the Vault's controls, in its amber frame. */
class LibraryPanel : public juce::Component
{
public:
    explicit LibraryPanel (QuorvelProcessor& processor);

    void paint (juce::Graphics& g) override;

    /** Brings the list up to the library's contents; the panel lists no rows yet. */
    void rebuildRows() {}
    /** Follows the Vault recorder on every editor tick; the panel has no Vault controls yet. */
    void pollVaultState() {}

    /** Replaces the panel's folder dialog (tests answer with folders of their own). */
    void setFileChooserLauncher (const FileChooserSlot::Launcher& launcher) { importChooser.setLauncher (launcher); }

private:
    [[maybe_unused]] QuorvelProcessor& processor;
    FileChooserSlot importChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
} // namespace qv
