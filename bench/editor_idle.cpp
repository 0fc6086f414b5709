// The editor open and idle, painted offscreen the way JUCE's Linux window paints it. For ten seconds
// of timer ticks, the character medallion (every 33 ms), the seven segment switches (every 50 ms)
// and the editor itself (every 33 ms) tick, and each repaints what it repaints in the window;
// every 1/60 s the region made dirty since the last frame is cleared and painted, through the
// look-and-feel's graphics context, into an image the window's size. The time is the thread's CPU
// time for the ticks and the frames, given per editor tick (33 ms of idle) and as a share of one
// core, at the cabinet's own size and at a smaller window, with the drawer open.
//
//     qv_bench_editor_idle [--before <another build of this benchmark>]
//
// With --before, that binary (built from an older commit) is run too and the two print side by
// side; --machine prints one line per size for such a caller.
#include "editor/QuorvelEditor.h"
#include "editor/widgets/CoreMedallion.h"
#include "editor/widgets/SegmentSwitch.h"
#include "processor/QuorvelProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <map>
#include <vector>

namespace
{
constexpr int simulatedMs = 10000;
constexpr int editorTickMs = 33;
constexpr int medallionTickMs = 33;
constexpr int switchTickMs = 50;
constexpr double frameMs = 1000.0 / 60.0;
constexpr int runs = 5;

const int windowWidths[] = { 1421, 1000 };

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** Collects what the editor's children ask to have repainted, where a window's peer would. The
    editor owns it once installed. */
class DirtyRegion : public juce::CachedComponentImage
{
public:
    explicit DirtyRegion (juce::Component& ownerToWatch) : owner (ownerToWatch) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int> region;

private:
    juce::Component& owner;
};

// The benchmark is also built over older commits' editors (scripts/bench-editor-idle.sh), which
// lack the tests' support headers: it keeps its few helpers of its own.
template <typename T>
std::vector<T*> findAll (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
        const auto below = findAll<T> (*child);
        found.insert (found.end(), below.begin(), below.end());
    }
    return found;
}

/** An editor on a loaded sample, open as a host would show it, with the drawer open. */
struct IdleEditor
{
    explicit IdleEditor (int width) : editor (openEditor (processor, width)), dirty (new DirtyRegion (*editor))
    {
        editor->setCachedComponentImage (dirty);
        window = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    }

    static std::unique_ptr<qv::QuorvelEditor> openEditor (qv::QuorvelProcessor& processor, int width)
    {
        std::unique_ptr<qv::QuorvelEditor> editor (dynamic_cast<qv::QuorvelEditor*> (processor.createEditor()));
        editor->setGruskDrawerOpen (true);
        editor->setSize (width, (int) std::lround (width * 1107.0 / 1421.0));
        editor->setVisible (true);
        editor->tick(); // the drawer's fade
        editor->tick();
        return editor;
    }

    /** One frame of the window: the dirty region cleared and painted, as the peer does. */
    void paintFrame()
    {
        dirty->region.clipTo (window.getBounds());
        if (dirty->region.isEmpty())
            return;

        for (const auto& area : dirty->region)
            window.clear (area);
        auto context = editor->getLookAndFeel().createGraphicsContext (window, {}, dirty->region);
        juce::Graphics g (*context);
        editor->paintEntireComponent (g, true);
        dirty->region.clear();
    }

    /** Ten seconds of ticks and frames; the CPU seconds they took. */
    double runTenSeconds()
    {
        const auto switches = findAll<qv::SegmentSwitch> (*editor);
        const auto medallions = findAll<qv::CoreMedallion> (*editor);

        const double start = threadSeconds();
        double nextFrame = frameMs;
        for (int t = 1; t <= simulatedMs; ++t)
        {
            if (t % medallionTickMs == 0)
                for (auto* medallion : medallions)
                    medallion->tick();
            if (t % switchTickMs == 0)
                for (auto* segmentSwitch : switches)
                    segmentSwitch->tick();
            if (t % editorTickMs == 0)
                editor->tick();

            if ((double) t >= nextFrame)
            {
                paintFrame();
                nextFrame += frameMs;
            }
        }
        return threadSeconds() - start;
    }

    qv::QuorvelProcessor processor;
    std::unique_ptr<qv::QuorvelEditor> editor;
    DirtyRegion* dirty;
    juce::Image window;
};

juce::File makeSample (const juce::File& folder)
{
    const auto file = folder.getChildFile ("idle tone.wav");
    const double rate = 48000.0;
    juce::AudioBuffer<float> audio (2, (int) rate * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto v = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate));
        audio.setSample (0, i, v);
        audio.setSample (1, i, -v);
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

void pointEnvironmentAt (const juce::File& folder)
{
    const auto set = [] (const char* name, const juce::File& f) { ::setenv (name, f.getFullPathName().toRawUTF8(), 1); };
    set ("QUORVEL_CONTENT_DIR", folder.getChildFile ("content"));
    set ("QUORVEL_LIBRARY_FILE", folder.getChildFile ("library.xml"));
    set ("QUORVEL_VAULT_DIR", folder.getChildFile ("vault"));
    set ("QUORVEL_COLLECT_DIR", folder.getChildFile ("collect"));
    ::setenv ("QUORVEL_AUTOLOAD", makeSample (folder).getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("QUORVEL_AUTOLOOP");
}

/** Per window width, the median of the runs' CPU milliseconds per editor tick. */
std::map<int, double> measure()
{
    std::map<int, double> perTickMs;
    for (const int width : windowWidths)
    {
        IdleEditor idle (width);
        idle.runTenSeconds(); // warms the caches: glyphs, images, the allocator
        std::vector<double> seconds;
        for (int run = 0; run < runs; ++run)
            seconds.push_back (idle.runTenSeconds());
        std::sort (seconds.begin(), seconds.end());
        perTickMs[width] = seconds[runs / 2] * 1000.0 / (double) (simulatedMs / editorTickMs);
    }
    return perTickMs;
}

std::map<int, double> readMachineLines (const juce::String& output)
{
    std::map<int, double> perTickMs;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("editor_idle "))
        {
            const auto fields = juce::StringArray::fromTokens (line, " ", {});
            perTickMs[fields[1].getIntValue()] = fields[2].getDoubleValue();
        }
    return perTickMs;
}

std::map<int, double> runBefore (const juce::String& binary)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { binary, "--machine" }))
    {
        std::cerr << "could not run " << binary << "\n";
        return {};
    }
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (600000);
    return readMachineLines (output);
}

void printTable (const std::map<int, double>& now, const std::map<int, double>& before)
{
    const auto share = [] (double perTickMs) { return 100.0 * perTickMs / (double) editorTickMs; };

    std::cout << "editor idle, drawer open: CPU per editor tick (33 ms), median of " << runs << " runs of "
              << simulatedMs / 1000 << " s\n"
              << std::fixed << std::setprecision (3);
    for (const auto& [width, ms] : now)
    {
        std::cout << "  " << width << " px wide: ";
        if (const auto old = before.find (width); old != before.end())
            std::cout << "before " << old->second << " ms (" << share (old->second) << " % of a core), after " << ms
                      << " ms (" << share (ms) << " %), after/before " << ms / old->second << " (goal: at most 0.25)\n";
        else
            std::cout << ms << " ms (" << share (ms) << " % of a core)\n";
    }
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qv-bench-editor-idle", "", false);
    folder.createDirectory();
    pointEnvironmentAt (folder);

    const auto now = measure();
    if (args.contains ("--machine"))
    {
        for (const auto& [width, ms] : now)
            std::cout << "editor_idle " << width << " " << ms << "\n";
    }
    else
    {
        const int beforeIndex = args.indexOf ("--before");
        printTable (now, beforeIndex >= 0 ? runBefore (args[beforeIndex + 1]) : std::map<int, double> {});
    }

    folder.deleteRecursively();
    return 0;
}
