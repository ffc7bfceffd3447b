#pragma once
// A writer of music patch files, composed from the stored layout field by
// field (apart from the client's decoder). Values that the layout derives
// (the set count, the point counts) come from the vectors' sizes.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <vector>

namespace zun::testcontent {

struct PatchSetDesc {
    // Levels of the volume-envelope points; position deltas of points 1..
    std::vector<int8_t> volumeLevels;
    std::vector<uint8_t> volumeSteps;   // volumeLevels.size() - 1 entries (stored delta; position += delta + 1)
    std::vector<int8_t> releaseLevels;  // levels of release points 1 .. R - 1
    std::vector<uint8_t> releaseSteps;  // R entries (R = releaseLevels.size() + 1), 0 entries: no release
    uint8_t decayRate = 0;
    uint8_t envelopeSpeed = 0;
    uint8_t releaseSpeed = 0;
    uint8_t decaySpeed = 0;
    uint8_t vibratoRate = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoDelay = 0;
    bool noRelease() const { return releaseSteps.empty(); }
};

struct PatchCurveDesc {
    std::vector<int8_t> levels;
    uint8_t firstPosition = 0;
    std::vector<uint8_t> steps; // levels.size() - 1 entries
};

struct PatchDesc {
    std::vector<uint8_t> classRuns;  // nonzero lengths
    std::vector<uint8_t> classValues; // one stored byte per run (classRuns.size() + 1); missing ones 0
    std::vector<uint8_t> panRuns;
    std::vector<uint8_t> panValues;
    std::vector<uint8_t> paramRuns;
    std::vector<uint8_t> paramRefs; // paramRuns.size() - 1 bytes when >= 2 runs
    std::vector<PatchSetDesc> sets; // the count the references make
    PatchCurveDesc volumeCurve;
    PatchCurveDesc panCurve;
    std::vector<uint8_t> sampleRuns;
    std::vector<uint32_t> sampleWords; // one per sample run (+1 for the final)
    std::vector<uint8_t> pitchLow = std::vector<uint8_t>(128, 0);
    std::vector<uint8_t> pitchHigh = std::vector<uint8_t>(128, 0);
    std::vector<uint8_t> keyVolumes; // one per sample run that starts with a word > 0
    uint8_t volume = 0;              // stored; the patch's volume is this + 1
};

Bytes WritePatch(const PatchDesc& layout);

} // namespace zun::testcontent
