/*
 * Ties a test-side object to one QuorvelProcessor, so that tests can work on its inner parts: the
 * constructor takes its members straight from the processor's own and does nothing else.
 */
#include "ProcessorInternals.h"

#include "processor/AudioParts.h"

namespace qv
{
// The nesting is flattened, and members of presets and vault often get a longer name here:
// vault.finaliser becomes takeFinaliser and presets.snapshot becomes presetSnapshot.
ProcessorInternals::ProcessorInternals (QuorvelProcessor& p)
    : apvts (p.apvts),
      engine (p.audio.engine),
      lofi (p.audio.lofi),
      reversePending (p.audio.reversePending),
      guiScale (p.guiScale),
      formatManager (p.formatManager),
      stateLock (p.stateLock),
      sampleState (p.currentSample.state),
      rootInfo (p.currentSample.rootInfo),
      samplePath (p.currentSample.path),
      sampleName (p.currentSample.name),
      loadedSample (p.currentSample.loaded),
      playbackSample (p.currentSample.playback),
      edits (p.currentSample.edits),
      activeLoopStart (p.currentSample.activeLoopStart),
      activeLoopEnd (p.currentSample.activeLoopEnd),
      currentPresetName (p.presets.currentName),
      currentPresetFile (p.presets.currentFile),
      presetSnapshot (p.presets.snapshot),
      vaultThread (p.vault.thread),
      vaultRecorder (p.vault.recorder),
      takeFinaliser (p.vault.finaliser),
      takes (p.vault.takes),
      vaultSettings (p.vault.settings),
      snapshotsTaken (p.snapshotsTaken)
{}
} // namespace qv
