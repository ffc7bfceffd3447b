#pragma once
// The interface of every object that puts draws into a frame: geometry and
// billboard batch instances, the sky box, particle systems, terrain and water
// patches.
//
// Once per view and frame the scene asks each visible drawable to queue its
// work: the drawable walks the view's render passes, and for each pass it
// supports makes a render item, packs a sort key with the key type of the
// queue it chose and appends (key, item, itself) to that queue. Queue entries
// hold the address of the Drawable part of the object, also when Drawable is
// not its first base.
//
// The scene keeps five words of its own bookkeeping in every drawable. They
// belong to the object's place in the scene, not to its value: every
// constructor zeroes them, copy and move included, and assignment leaves them.

#include <array>
#include <cstdint>

namespace zun::graphics {

class SceneRenderQueues;
class SceneViewData;
class RendererSet;
class SceneEffects;

class Drawable {
public:
    static constexpr int SCENE_BOOKKEEPING_WORDS = 5;

    explicit Drawable(int32_t drawFlags) : m_drawFlags(drawFlags) {}
    Drawable(const Drawable& other) : m_drawFlags(other.m_drawFlags) {}
    Drawable(Drawable&& other) noexcept : m_drawFlags(other.m_drawFlags) {}
    Drawable& operator=(const Drawable& other)
    {
        m_drawFlags = other.m_drawFlags;
        return *this;
    }
    Drawable& operator=(Drawable&& other) noexcept
    {
        m_drawFlags = other.m_drawFlags;
        return *this;
    }
    virtual ~Drawable() = default;

    // Queues this object's draws for every pass of the view it takes part in.
    // Batch instances give it an empty body: their model queues them through
    // their own call, which carries more arguments.
    virtual void AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers,
                                 const SceneViewData& view, SceneEffects& effects) = 0;

    // Two hooks kept free for the scene; no drawable gives them behaviour.
    virtual void ReservedHookA() {}
    virtual void ReservedHookB() {}

    // Adds debug primitives (bounds) for this object when its debug switch is
    // on; most kinds draw them only in the main colour pass.
    virtual void DebugDraw(uint32_t renderPassType, const SceneViewData& view)
    {
        (void)renderPassType;
        (void)view;
    }

    // Copied into every render item this object queues.
    int32_t GetDrawFlags() const { return m_drawFlags; }
    void SetDrawFlags(int32_t flags) { m_drawFlags = flags; }

    std::array<uint64_t, SCENE_BOOKKEEPING_WORDS>& GetSceneBookkeeping() { return m_sceneBookkeeping; }
    const std::array<uint64_t, SCENE_BOOKKEEPING_WORDS>& GetSceneBookkeeping() const
    {
        return m_sceneBookkeeping;
    }

private:
    std::array<uint64_t, SCENE_BOOKKEEPING_WORDS> m_sceneBookkeeping{};
    int32_t m_drawFlags;
};

} // namespace zun::graphics
