#pragma once
// One queued draw. A drawable makes an item per draw it wants, the render
// queue owns it from the moment it is appended, and the scene draws it once
// the queue is sorted and then gives it back through Release.
//
// Item kinds keep their items in a fixed pool of their own with a heap
// fallback (RenderItemPool); Release is how an item goes back to wherever it
// came from, so nothing outside the kind ever deletes one.

#include <cstdint>

namespace zun {
class DrawCallState;
}

namespace zun::graphics {

class RendererSet;
class SceneEffects;
class SceneViewData;
class KindRenderer;

class RenderItem {
public:
    RenderItem() = default;
    RenderItem(const RenderItem&) = delete;
    RenderItem& operator=(const RenderItem&) = delete;
    virtual ~RenderItem() = default;

    // Gives the item back: into its kind's pool when it came from there, else
    // deletes it.
    virtual void Release() = 0;

    // Draws the item for one pass of the view through its kind's renderer
    // with the render device's main context.
    virtual void Draw(RendererSet& renderers, DrawCallState& drawCallState, const SceneViewData& view,
                      uint32_t renderPassType, SceneEffects& effects) = 0;

    // The renderer of the item's kind in the renderer set.
    virtual KindRenderer* GetRenderer(RendererSet& renderers) = 0;
};

} // namespace zun::graphics
