#pragma once
// The transform and bounds node of the engine scene. Every scene entity owns
// one; combined locations hang one child per placed model under their own.
// A node keeps a local transform (position, rotation, scale) and a local box,
// and derives its world matrix, world box and world position from its parent
// chain lazily: every change only marks bits in the node's dirty-flag byte
// (and its descendants'), and the next read recomputes. Nodes are not locked:
// one thread at a time builds, changes and reads a hierarchy.
//
// Memory: nodes are made with `new` and come from the shared node pool
// (GraphNodePool); `delete` is the one way back. The destructor only unlinks
// the node (from its parent and from its children) and gives back its flag
// byte; operator delete then returns the memory to the pool, exactly once.
// A node destroyed while still attached leaves its parent first, so neither a
// parent nor a child is ever left pointing at a destroyed node.
//
// Hierarchy rules: a node built with a child capacity of 0 takes no
// children; a node that already has a parent is not taken by another (remove
// it first); a node never becomes a child of itself or of its own
// descendant; a chain of more than MAX_CHAIN_LINKS parent links is refused
// with a warning. Removing a node that is not a child changes nothing.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/Vector.h"
#include "libs/math/primitives/AABB.h"
#include "libs/math/primitives/OrientedBox.h"
#include "libs/vmk/SmallContainers.h"

#include <cstddef>
#include <cstdint>

namespace zun::graphics {

class GraphNode final {
public:
    enum : uint8_t {
        DIRTY_WORLD_BOUNDS = 0x01,
        DIRTY_WORLD_POSITION = 0x02,
        DIRTY_WORLD_TRANSFORM = 0x04,
        HAS_LOCAL_BOUNDS = 0x08,
        HAS_CHILDREN = 0x10,
        CAN_HAVE_CHILDREN = 0x20,
        DIRTY_LOCAL_TRANSFORM = 0x40,
        // The owning entity's bit; the node never reads or changes it after
        // construction.
        OWNER_FLAG = 0x80,
    };
    // What a new node starts with (plus CAN_HAVE_CHILDREN with a child
    // capacity), and what attaching or detaching marks over a subtree.
    static constexpr uint8_t INITIAL_FLAGS = 0xC7;
    static constexpr uint8_t DIRTY_ON_ATTACH = 0x47;
    static constexpr uint8_t DIRTY_ON_POSITION = 0x07;
    static constexpr uint8_t DIRTY_ON_ROTATION = 0x45;
    // Deeper chains only come from a broken hierarchy.
    static constexpr int MAX_CHAIN_LINKS = 1000;
    // Children kept inside the node before the list moves to the heap.
    static constexpr size_t INLINE_CHILDREN = 8;

    explicit GraphNode(uint32_t childCapacity);
    ~GraphNode();
    GraphNode(const GraphNode&) = delete;
    GraphNode& operator=(const GraphNode&) = delete;

    // Nodes made with `new` live in the shared node pool.
    static void* operator new(size_t size);
    static void operator delete(void* pNode);

    // Takes `child` as a child; ignored (see the header) when this node has
    // no child capacity or the child already has a parent, and refused with
    // a warning when it would close a loop or pass MAX_CHAIN_LINKS.
    void AddChild(GraphNode* child);
    // Drops `child` from the children; a node that is not a child of this
    // one is left alone.
    void RemoveChild(GraphNode* child);
    // Leaves the parent, if any, and marks the subtree out of date.
    void Detach();

    // Whether `node` sits below `root` (not counting `root` itself).
    static bool IsDescendant(const GraphNode* root, const GraphNode* node);
    static void SetDirtyFlagsRecursive(GraphNode* node, uint8_t mask);

    // `box` must be valid.
    void SetLocalAABB(const AABB& box);
    const AABB& GetWorldAABB();
    const OrientedBox& GetWorldOrientedBox();
    const Matrix4x4& UpdateWorldTransform();
    // The sum of the positions along the parent chain: parents' rotations
    // and scales are not applied, unlike the world matrix's translation.
    const Vector3& GetWorldPosition();

    void SetPosition(const Vector3& position);
    // The height alone.
    void SetHeight(float y);
    void SetRotation(const Quaternion& rotation);
    void SetScale(const Vector3& scale);

    const Vector3& GetPosition() const { return m_position; }
    const Quaternion& GetRotation() const { return m_rotation; }
    const Vector3& GetScale() const { return m_scale; }
    GraphNode* GetParent() const { return m_parent; }
    const AABB& GetLocalAABB() const { return m_localAABB; }
    bool HasLocalAABB() const { return (*m_flags & HAS_LOCAL_BOUNDS) != 0; }
    bool IsAttached() const { return m_parent != nullptr; }
    uint8_t GetFlags() const { return *m_flags; }
    void SetOwnerFlag(bool set);
    size_t GetChildCount() const { return m_children.size(); }
    GraphNode* GetChild(size_t index) const { return m_children[index]; }
    void SetUserData(void* pUserData) { m_pUserData = pUserData; }
    void* GetUserData() const { return m_pUserData; }
    // Whether the flags live in the node itself (the flag pool was full).
    bool UsesInlineFlagByte() const { return m_flags == &m_inlineFlags; }

private:
    void SetParent(GraphNode* parent);
    void UpdateWorldBounds();
    void RebuildLocalMatrices();
    // Parent links above `node`, stopping once past MAX_CHAIN_LINKS; true
    // when `target` is met on the way.
    static bool ClimbChain(const GraphNode* node, const GraphNode* target, int& links);

    Matrix4x4 m_worldMatrix;
    AABB m_worldAABB;
    AABB m_localAABB;
    OrientedBox m_worldOrientedBox;
    Vector3 m_position{0.0f, 0.0f, 0.0f};
    Quaternion m_rotation;
    Vector3 m_worldPosition{0.0f, 0.0f, 0.0f};
    uint8_t* m_flags = nullptr;
    Vector3 m_scale{1.0f, 1.0f, 1.0f};
    GraphNode* m_parent = nullptr;
    float m_localScale[3][3] = {};
    float m_localRotation[3][3] = {};
    vmk::small_vector<GraphNode*, INLINE_CHILDREN> m_children;
    void* m_pUserData = nullptr;
    uint8_t m_inlineFlags = 0;
};

} // namespace zun::graphics
