#pragma once
// Lets tests put a model in the construction state that later build steps
// reach, without those steps' devices and atlases.

#include "libs/graphics/kestrel7/model/Model.h"

namespace zun::graphics {

struct ModelTestAccess {
    static void SetState(Model& model, ModelConstructedState state) { model.m_constructedState = state; }
};

} // namespace zun::graphics
