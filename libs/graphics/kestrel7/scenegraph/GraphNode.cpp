#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"

#include "libs/graphics/kestrel7/scenegraph/GraphNodePool.h"
#include "libs/graphics/kestrel7/scenegraph/SceneGraphWarnings.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

namespace {

OrientedBox ZeroOrientedBox()
{
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    const Vector3 axes[3] = {zero, zero, zero};
    return OrientedBox(zero, zero, axes);
}

} // namespace

GraphNode::GraphNode(uint32_t childCapacity) : m_worldOrientedBox(ZeroOrientedBox())
{
    if (childCapacity > INLINE_CHILDREN) {
        m_children.reserve(childCapacity);
    }
    m_flags = GraphNodePool::Get().AllocateFlagByte();
    if (m_flags == nullptr) {
        m_flags = &m_inlineFlags;
    }
    *m_flags = INITIAL_FLAGS;
    if (childCapacity >= 1) {
        *m_flags |= CAN_HAVE_CHILDREN;
    }
}

GraphNode::~GraphNode()
{
    // An owner normally detaches first; one that did not must not leave its
    // parent holding a destroyed child.
    if (m_parent != nullptr) {
        m_parent->RemoveChild(this);
    }
    for (GraphNode* child : m_children) {
        ZUN_ASSERT(child->IsAttached());
        child->m_parent = nullptr;
        SetDirtyFlagsRecursive(child, DIRTY_ON_ATTACH);
    }
    m_children.clear();
    ZUN_ASSERT(m_flags);
    if (m_flags != &m_inlineFlags) {
        GraphNodePool::Get().FreeFlagByte(m_flags);
    }
    m_flags = nullptr;
}

void* GraphNode::operator new(size_t size)
{
    return GraphNodePool::Get().AllocateNode(size);
}

void GraphNode::operator delete(void* pNode)
{
    GraphNodePool::Get().FreeNode(pNode);
}

bool GraphNode::ClimbChain(const GraphNode* node, const GraphNode* target, int& links)
{
    links = 0;
    for (const GraphNode* p = node->m_parent; p != nullptr; p = p->m_parent) {
        if (p == target) {
            return true;
        }
        if (++links > MAX_CHAIN_LINKS) {
            return false;
        }
    }
    return false;
}

void GraphNode::AddChild(GraphNode* child)
{
    if ((*m_flags & CAN_HAVE_CHILDREN) == 0) {
        return;
    }
    int childLinks = 0;
    ClimbChain(child, nullptr, childLinks);
    if (childLinks > MAX_CHAIN_LINKS) {
        g_sceneGraphWarnings.Warn("a node above a chain of more than %d parent links is not added as a child",
                                  MAX_CHAIN_LINKS);
        return;
    }
    // A node with a parent already sits in a tree (every parent lists its
    // children); it must be removed first.
    if (child->m_parent != nullptr) {
        return;
    }
    int links = 0;
    if (child == this || ClimbChain(this, child, links)) {
        g_sceneGraphWarnings.Warn("a node is not added below itself or below its own descendant");
        return;
    }
    if (links + 1 > MAX_CHAIN_LINKS) {
        g_sceneGraphWarnings.Warn("a child would end a chain of more than %d parent links; not added",
                                  MAX_CHAIN_LINKS);
        return;
    }
    child->SetParent(this);
    SetDirtyFlagsRecursive(child, DIRTY_ON_ATTACH);
    m_children.push_back(child);
    *m_flags |= HAS_CHILDREN;
    SetDirtyFlagsRecursive(this, DIRTY_ON_ATTACH);
}

void GraphNode::RemoveChild(GraphNode* child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        // Not ours: its real parent still lists it, so its link stays.
        return;
    }
    *it = m_children.back();
    m_children.pop_back();
    if (m_children.empty()) {
        *m_flags &= static_cast<uint8_t>(~HAS_CHILDREN);
    }
    ZUN_ASSERT(child->m_parent == this);
    child->SetParent(nullptr);
    SetDirtyFlagsRecursive(child, DIRTY_ON_ATTACH);
}

void GraphNode::Detach()
{
    if (m_parent != nullptr) {
        m_parent->RemoveChild(this);
    }
    SetDirtyFlagsRecursive(this, DIRTY_ON_ATTACH);
}

void GraphNode::SetParent(GraphNode* parent)
{
    ZUN_ASSERT(m_parent != this);
    ZUN_ASSERT(parent != this);
    m_parent = parent;
}

bool GraphNode::IsDescendant(const GraphNode* root, const GraphNode* node)
{
    for (const GraphNode* child : root->m_children) {
        if (child == node || IsDescendant(child, node)) {
            return true;
        }
    }
    return false;
}

void GraphNode::SetDirtyFlagsRecursive(GraphNode* node, uint8_t mask)
{
    *node->m_flags |= mask;
    for (GraphNode* child : node->m_children) {
        SetDirtyFlagsRecursive(child, mask);
    }
}

void GraphNode::SetOwnerFlag(bool set)
{
    if (set) {
        *m_flags |= OWNER_FLAG;
    } else {
        *m_flags &= static_cast<uint8_t>(~OWNER_FLAG);
    }
}

void GraphNode::SetLocalAABB(const AABB& aaBB)
{
    ZUN_ASSERT(aaBB.IsValid());
    // A copy keeps the box's radius as it stands.
    m_localAABB = aaBB;
    *m_flags |= HAS_LOCAL_BOUNDS | DIRTY_WORLD_BOUNDS;
    SetDirtyFlagsRecursive(this, DIRTY_WORLD_BOUNDS);
}

const AABB& GraphNode::GetWorldAABB()
{
    if (*m_flags & DIRTY_WORLD_BOUNDS) {
        UpdateWorldBounds();
    }
    return m_worldAABB;
}

const OrientedBox& GraphNode::GetWorldOrientedBox()
{
    if (*m_flags & DIRTY_WORLD_BOUNDS) {
        UpdateWorldBounds();
    }
    return m_worldOrientedBox;
}

void GraphNode::UpdateWorldBounds()
{
    if (*m_flags & HAS_LOCAL_BOUNDS) {
        const Matrix4x4& world = UpdateWorldTransform();
        m_worldAABB = m_localAABB;
        m_worldAABB.Transform(world);
        m_worldOrientedBox = m_localAABB.ToOrientedBox();
        m_worldOrientedBox.Transform(world);
    }
    *m_flags &= static_cast<uint8_t>(~DIRTY_WORLD_BOUNDS);
}

void GraphNode::RebuildLocalMatrices()
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m_localScale[r][c] = 0.0f;
        }
    }
    m_localScale[0][0] = m_scale.x;
    m_localScale[1][1] = m_scale.y;
    m_localScale[2][2] = m_scale.z;

    const float x = m_rotation.x;
    const float y = m_rotation.y;
    const float z = m_rotation.z;
    const float w = m_rotation.w;
    m_localRotation[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m_localRotation[0][1] = 2.0f * x * y + 2.0f * w * z;
    m_localRotation[0][2] = 2.0f * x * z - 2.0f * w * y;
    m_localRotation[1][0] = 2.0f * x * y - 2.0f * w * z;
    m_localRotation[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m_localRotation[1][2] = 2.0f * y * z + 2.0f * w * x;
    m_localRotation[2][0] = 2.0f * x * z + 2.0f * w * y;
    m_localRotation[2][1] = 2.0f * y * z - 2.0f * w * x;
    m_localRotation[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

const Matrix4x4& GraphNode::UpdateWorldTransform()
{
    if ((*m_flags & DIRTY_WORLD_TRANSFORM) == 0) {
        return m_worldMatrix;
    }
    if (*m_flags & DIRTY_LOCAL_TRANSFORM) {
        RebuildLocalMatrices();
        *m_flags &= static_cast<uint8_t>(~DIRTY_LOCAL_TRANSFORM);
    }
    Matrix4x4 local;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            local.m[r][c] = m_localScale[r][0] * m_localRotation[0][c] + m_localScale[r][1] * m_localRotation[1][c] +
                            m_localScale[r][2] * m_localRotation[2][c];
        }
        local.m[r][3] = 0.0f;
    }
    local.m[3][0] = m_position.x;
    local.m[3][1] = m_position.y;
    local.m[3][2] = m_position.z;
    local.m[3][3] = 1.0f;
    if (m_parent != nullptr) {
        m_worldMatrix = local * m_parent->UpdateWorldTransform();
    } else {
        m_worldMatrix = local;
    }
    *m_flags &= static_cast<uint8_t>(~DIRTY_WORLD_TRANSFORM);
    return m_worldMatrix;
}

const Vector3& GraphNode::GetWorldPosition()
{
    if (*m_flags & DIRTY_WORLD_POSITION) {
        if (m_parent != nullptr) {
            m_worldPosition = m_parent->GetWorldPosition() + m_position;
        } else {
            m_worldPosition = m_position;
        }
        *m_flags = static_cast<uint8_t>((*m_flags & ~DIRTY_WORLD_POSITION) | DIRTY_WORLD_TRANSFORM);
    }
    return m_worldPosition;
}

void GraphNode::SetPosition(const Vector3& position)
{
    m_position = position;
    SetDirtyFlagsRecursive(this, DIRTY_ON_POSITION);
}

void GraphNode::SetHeight(float y)
{
    m_position.y = y;
    SetDirtyFlagsRecursive(this, DIRTY_ON_POSITION);
}

void GraphNode::SetRotation(const Quaternion& rotation)
{
    m_rotation = rotation;
    SetDirtyFlagsRecursive(this, DIRTY_ON_ROTATION);
}

void GraphNode::SetScale(const Vector3& scale)
{
    // The scale feeds the cached local matrices, which a rotation change
    // rebuilds too.
    m_scale = scale;
    SetDirtyFlagsRecursive(this, DIRTY_ON_ROTATION);
}

} // namespace zun::graphics
