#pragma once
// One model binding's view of its animation: the animation in use, or the
// one under construction together with the build job that constructs it.
// Filled by SeqType::GetAnimation; Update settles it against its job. Main
// thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::graphics {
class Animation;
}

namespace zun::game {

class BuildAnimationMain;

class AnimationBuildSlot {
public:
    // Whether the slot now holds an animation that can be played: a
    // finished job hands over its constructed animation (or empties the
    // slot), a cancelled one empties it. The job's result code is not
    // consulted here.
    bool Update();
    void Clear();

    vmk::shared_ptr<graphics::Animation> animation;
    vmk::shared_ptr<BuildAnimationMain> job;
};

} // namespace zun::game
