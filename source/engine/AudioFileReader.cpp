/*
 * Opens an audio file through the first format that yields a reader, with a byte-counting stream
 * placed between reader and file. Each read() compares the bytes asked for with the bytes received
 * to tell real frames from padding. Apart from isValid(), the methods need a reader, so check
 * isValid() first.
 */
#include "engine/AudioFileReader.h"

#include "platform/FileReading.h"

namespace qv
{
/** Counts the bytes the reader asks for and the bytes the file gives. */
class AudioFileReader::TallyingStream final : public juce::InputStream
{
public:
    explicit TallyingStream (std::unique_ptr<juce::InputStream> sourceToUse) : source (std::move (sourceToUse)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

    int read (void* destination, int maxBytes) override
    {
        const auto got = source->read (destination, maxBytes);
        // Counts the full request even when the source gives less, since that gap is what the
        // outer read() measures. A negative result adds nothing to the delivered bytes.
        requested += juce::jmax (0, maxBytes);
        delivered += juce::jmax (0, got);
        return got;
    }

    void restartCount() noexcept { requested = delivered = 0; }
    juce::int64 getRequested() const noexcept { return requested; }
    juce::int64 getDelivered() const noexcept { return delivered; }

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 requested = 0, delivered = 0;
};

namespace
{
bool storesFramesAsBytes (juce::AudioFormat& format)
{
    return dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr
           || dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr;
}
} // namespace

AudioFileReader::AudioFileReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        // Opened anew for each format, because a failed createReaderFor() has already deleted the
        // stream it was given.
        auto opened = platform::openRegularFile (file);
        if (opened == nullptr)
            continue;

        auto tally = std::make_unique<TallyingStream> (std::move (opened));
        auto* counted = tally.get();
        reader.reset (format->createReaderFor (tally.release(), true));
        if (reader != nullptr)
        {
            // Kept only on success: the reader owns the stream, so the pointer lives exactly as
            // long as the reader.
            stream = counted;
            framesAreBytes = storesFramesAsBytes (*format);
        }
    }
}

AudioFileReader::~AudioFileReader() = default;

juce::int64 AudioFileReader::getMaxFrames() const
{
    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);
    // Samples of under 8 bits give 0 bytes per frame, which must not reach the division below.
    if (! framesAreBytes || bytesPerFrame < 1)
        return reader->lengthInSamples;
    return juce::jmin (reader->lengthInSamples, stream->getTotalLength() / bytesPerFrame);
}

int AudioFileReader::read (juce::AudioBuffer<float>& buffer, int first, int count)
{
    // Drops the bytes counted while the header was parsed or by an earlier read, which would
    // distort the ratio.
    stream->restartCount();
    if (! reader->read (&buffer, first, count, first, true, buffer.getNumChannels() == 2))
        return -1;

    // The reader asked for exactly count frames' worth of bytes; those the file did not give are
    // frames it does not hold.
    const auto requested = stream->getRequested();
    if (! framesAreBytes || requested == 0 || stream->getDelivered() >= requested)
        return count;
    // Rounds down, so a partly delivered frame does not count: 1000 frames of 4 bytes ask for
    // 4000, and 1002 delivered bytes give 250 frames. The product is 64-bit to avoid overflow.
    return (int) ((juce::int64) count * stream->getDelivered() / requested);
}
} // namespace qv
