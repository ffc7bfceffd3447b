#pragma once
// The colour texture of a shared render-target set as the calling thread
// sees it: the render thread reads the set's render-thread view, every other
// thread the main view, so no thread reads a list another one is changing.
// Used where an effect hands its target to a renderer (the water renderer
// binds the caustics target it finds in the caustics effect).

#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun {
class RenderTargets;
namespace render {
class Texture;
}
} // namespace zun

namespace zun::graphics {

// Keeps the set alive for the frame being recorded (RenderTargets::KeepAlive)
// and returns the first colour texture of the calling thread's view, null
// when that view has none. The set must exist, and so must the render device.
render::Texture* GetFirstColourTargetTexture(const vmk::shared_ptr<RenderTargets>& renderTargets);

} // namespace zun::graphics
