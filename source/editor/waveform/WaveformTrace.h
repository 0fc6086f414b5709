#pragma once

#include "editor/waveform/WaveformView.h"
#include "engine/SampleData.h"

#include <optional>

namespace qv::trace
{
/** Above this many visible frames the trace comes from the sample's overview, not its audio. */
inline constexpr double overviewAboveFrames = 400000.0;

/** The lowest and highest channel mean a screen column covers; both reach the zero line. */
struct ColumnRange
{
    float lo = 0.0f;
    float hi = 0.0f;
};

/** Column i of n across the view, or nothing for a column that starts past the sample's end. */
std::optional<ColumnRange> column (const SampleData& sample, const WaveformView& view, int i, int n);

/** How many of n columns the power-on sweep has drawn at a progress (0 before the sweep begins). */
int revealedColumns (float powerOnProgress, int n);
} // namespace qv::trace
