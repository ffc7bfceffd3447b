#pragma once
// Which frame of an animation plays after some time, and how far into it.
// Time is counted in cycles of 20 ms (elapsed nanoseconds x 5e-8).
//
// A loop region (the last loopFrames frames repeat) exists when loopFrames
// is within 1 to the frame count and loopMode is not 2 (hold at the end);
// any other loopFrames counts as none. Positions are clamped to [0, 1]
// (frames without length give 1). An animation without frames plays
// nothing: frame -1.

#include <cstdint>

namespace zun::graphics {

class Animation;

// The frame whose start times (frames animation) hold the elapsed time, and
// the position towards the next frame.
int32_t GetFrameAtTime(uint64_t elapsed, const Animation& animation, int32_t loopFrames, int32_t loopMode,
                       float& positionOut);

// Whole-cycle frames of a keyframe animation (GetFrameCount frames of one
// cycle each) and the fraction of the cycle.
int32_t GetPoseFrameAtTime(uint64_t elapsed, const Animation& animation, int32_t loopFrames, int32_t loopMode,
                           float& fractionOut);

// The frame after frame c of n: c + 1; past the last, the loop start when
// repeating, else 0 with wrapToFirst (and no loop frames given), else -1.
int32_t GetNextFrame(int32_t current, uint32_t frameCount, int32_t loopFrames, int32_t loopMode, bool wrapToFirst);

// Whether loopFrames and loopMode make a loop region over n frames.
bool IsRepeating(uint32_t frameCount, int32_t loopFrames, int32_t loopMode);

} // namespace zun::graphics
