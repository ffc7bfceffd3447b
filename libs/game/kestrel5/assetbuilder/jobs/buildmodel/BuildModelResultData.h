#pragma once
// The result of a model build job: the built model, the same object as the
// request's.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::graphics {
class Model;
}

namespace zun::game {

class BuildModelResultData final : public AssetBuilderData {
public:
    static constexpr int POOL_CAPACITY = 2048;

    BuildModelResultData() = default;
    ~BuildModelResultData() override;

    // From the pool (the heap when it is full), with `model` empty.
    static vmk::shared_ptr<BuildModelResultData> Create();

    vmk::shared_ptr<graphics::Model> model;
};

} // namespace zun::game
