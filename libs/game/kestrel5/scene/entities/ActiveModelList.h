#pragma once
// The models the scene's locations showed this frame: one weak pointer per
// location holding a model per update. The list keeps one frame only: the
// first entry of a new frame (another update frame number) empties it, so
// it never grows past the locations updated in one frame. The weak pointers
// keep no model alive. Process-wide; main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
}

namespace zun::game {

class ActiveModelList {
public:
    static ActiveModelList& GetSingleton();

    // Adds `model` to the list of `frame`, first emptying a list of an
    // earlier frame.
    void Add(const vmk::shared_ptr<graphics::Model>& model, uint32_t frame);
    void Clear();

    const vmk::vector<vmk::weak_ptr<graphics::Model>>& GetModels() const { return m_models; }
    uint32_t GetFrame() const { return m_frame; }

private:
    vmk::vector<vmk::weak_ptr<graphics::Model>> m_models;
    uint32_t m_frame = 0;
};

} // namespace zun::game
