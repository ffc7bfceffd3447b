#pragma once
// A model for the animation layer's tests: a serial number, a construction
// state, the two transform flags and a label table, all set by the test.

#include "libs/graphics/kestrel7/animation/AnimationModel.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <vector>

namespace zun::game::testing_animation {

class TestAnimationModel final : public graphics::AnimationModel {
public:
    explicit TestAnimationModel(uint32_t serial = 1,
                                graphics::ModelConstructedState state = graphics::ModelConstructedState::DATA_AND_MAT)
        : serialNumber(serial)
        , constructedState(state)
    {
    }

    uint32_t GetSerialNumber() const override { return serialNumber; }
    graphics::ModelConstructedState GetConstructedState() const override { return constructedState; }
    bool IsTransformed() const override { return transformed; }
    bool TransformStarted() const override { return transformStarted; }
    std::span<const graphics::LabelCentre> GetLabelTable() const override { return labels; }

    uint32_t serialNumber;
    graphics::ModelConstructedState constructedState;
    bool transformed = false;
    bool transformStarted = false;
    std::vector<graphics::LabelCentre> labels;
};

inline vmk::shared_ptr<graphics::AnimationModel> MakeModel(
    uint32_t serial = 1, graphics::ModelConstructedState state = graphics::ModelConstructedState::DATA_AND_MAT)
{
    return vmk::make_shared<TestAnimationModel>(serial, state);
}

} // namespace zun::game::testing_animation
