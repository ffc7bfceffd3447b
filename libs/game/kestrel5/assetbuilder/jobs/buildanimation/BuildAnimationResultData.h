#pragma once
// The result of an animation build job: the constructed animation, the
// same object as the request's.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::graphics {
class Animation;
}

namespace zun::game {

class BuildAnimationResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 96;

    BuildAnimationResultData() = default;
    ~BuildAnimationResultData() override;

    static vmk::shared_ptr<BuildAnimationResultData> Create();

    vmk::shared_ptr<graphics::Animation> m_animation;
};

} // namespace zun::game
