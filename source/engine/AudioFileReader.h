#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qv
{
/** A reader of one audio file that knows how much audio the file really holds. The framework's
    WAV and AIFF readers take the header's length on trust and hand out silence past the end of a
    file cut short; for those formats every frame is a fixed number of bytes of the file, so the
    bytes the file gives decide the frames that count. Only a regular file is opened.
    Message thread (it reads the file). */
class AudioFileReader
{
public:
    /** The first reader any registered format gives for the file, in registration order (a format
        that cannot read the stream deletes it); invalid when there is none. */
    AudioFileReader (juce::AudioFormatManager& formats, const juce::File& file);
    ~AudioFileReader();

    bool isValid() const noexcept { return reader != nullptr; }
    const juce::AudioFormatReader& get() const noexcept { return *reader; }

    /** The most frames the file can hold: the header's length, bounded by the file's size where
        frames are bytes of the file. */
    juce::int64 getMaxFrames() const;

    /** Reads the file's frames [first, first + count) into the buffer from its frame first, the
        first channel into channel 0 and the second, if the buffer has two, into channel 1. Gives
        how many of those frames the file held (count unless the file ends early), or -1 when the
        reader fails. */
    int read (juce::AudioBuffer<float>& buffer, int first, int count);

private:
    class TallyingStream;

    std::unique_ptr<juce::AudioFormatReader> reader;
    TallyingStream* stream = nullptr; // owned by the reader
    bool framesAreBytes = false;

    JUCE_DECLARE_NON_COPYABLE (AudioFileReader)
};
} // namespace qv
