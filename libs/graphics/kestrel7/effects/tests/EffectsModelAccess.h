#pragma once
// Lets the effects tests put a decoded model in the state the scene's build
// reaches before its upload (the material and atlas steps are the build's).

#include "libs/graphics/kestrel7/model/Model.h"

namespace zun::graphics {

struct ModelTestAccess {
    static void SetState(Model& model, ModelConstructedState state) { model.m_constructedState = state; }
};

} // namespace zun::graphics
