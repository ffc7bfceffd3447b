#include "tests/support/content/MidiPatchWriter.h"

#include "tests/support/content/MidiSongWriter.h"

namespace zun::testcontent {

namespace {

void Runs(Bytes& out, const std::vector<uint8_t>& runs)
{
    out.insert(out.end(), runs.begin(), runs.end());
    out.push_back(0);
}

} // namespace

Bytes WritePatch(const PatchDesc& layout)
{
    Bytes out;
    // A block holds one value per run; values not given are stored as 0.
    auto block = [&out](const std::vector<uint8_t>& runs, std::vector<uint8_t> values) {
        Runs(out, runs);
        values.resize(runs.size() + 1, 0);
        out.insert(out.end(), values.begin(), values.end());
    };
    block(layout.classRuns, layout.classValues);
    block(layout.panRuns, layout.panValues);
    Runs(out, layout.paramRuns);
    out.insert(out.end(), layout.paramRefs.begin(), layout.paramRefs.end());
    for (const PatchSetDesc& set : layout.sets) {
        out.push_back(static_cast<uint8_t>(set.volumeLevels.size()));
        out.push_back(static_cast<uint8_t>(set.releaseSteps.size()));
    }
    out.push_back(static_cast<uint8_t>(layout.volumeCurve.levels.size()));
    out.push_back(static_cast<uint8_t>(layout.panCurve.levels.size()));
    Runs(out, layout.sampleRuns);
    out.insert(out.end(), layout.pitchLow.begin(), layout.pitchLow.end());
    out.insert(out.end(), layout.pitchHigh.begin(), layout.pitchHigh.end());
    for (uint32_t word : layout.sampleWords) {
        AppendVarInt(out, word);
    }
    out.insert(out.end(), layout.keyVolumes.begin(), layout.keyVolumes.end());
    out.push_back(layout.volume);
    for (const PatchSetDesc& set : layout.sets) {
        for (int8_t level : set.volumeLevels) {
            out.push_back(static_cast<uint8_t>(level));
        }
        for (int8_t level : set.releaseLevels) {
            out.push_back(static_cast<uint8_t>(level));
        }
    }
    for (int8_t level : layout.volumeCurve.levels) {
        out.push_back(static_cast<uint8_t>(level));
    }
    for (int8_t level : layout.panCurve.levels) {
        out.push_back(static_cast<uint8_t>(level));
    }
    for (const PatchSetDesc& set : layout.sets) {
        out.insert(out.end(), set.releaseSteps.begin(), set.releaseSteps.end());
    }
    for (const PatchSetDesc& set : layout.sets) {
        out.insert(out.end(), set.volumeSteps.begin(), set.volumeSteps.end());
    }
    for (const PatchCurveDesc* curve : {&layout.volumeCurve, &layout.panCurve}) {
        if (!curve->levels.empty()) {
            out.push_back(curve->firstPosition);
            out.insert(out.end(), curve->steps.begin(), curve->steps.end());
        }
    }
    for (const PatchSetDesc& set : layout.sets) {
        out.push_back(set.decayRate);
    }
    for (const PatchSetDesc& set : layout.sets) {
        if (!set.volumeLevels.empty()) {
            out.push_back(set.envelopeSpeed);
        }
        if (!set.releaseSteps.empty()) {
            out.push_back(set.releaseSpeed);
        }
        if (set.decayRate > 0) {
            out.push_back(set.decaySpeed);
        }
    }
    for (const PatchSetDesc& set : layout.sets) {
        out.push_back(set.vibratoRate);
    }
    for (const PatchSetDesc& set : layout.sets) {
        if (set.vibratoRate > 0) {
            out.push_back(set.vibratoDepth);
        }
    }
    for (const PatchSetDesc& set : layout.sets) {
        if (set.vibratoDepth > 0) {
            out.push_back(set.vibratoDelay);
        }
    }
    return out;
}

} // namespace zun::testcontent
