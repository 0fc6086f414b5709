#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** Sets the lengths in a take file's header (its RIFF size and its data size) to the whole frames
    its data holds, dropping a part-frame at the end. A crash leaves the header as it was at its
    last update, up to a second behind the data; a disk that filled up may leave it claiming more
    than reached the disk. For RIFF WAV files whose data chunk comes last, as takes are written;
    any other file is left as it is. */
void fitWavLengthsToData (const juce::File& take);
} // namespace qv
