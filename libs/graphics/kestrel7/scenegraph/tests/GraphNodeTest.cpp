#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNodePool.h"
#include "libs/graphics/kestrel7/scenegraph/SceneGraphWarnings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace zun::graphics {
namespace {

using NodePtr = std::unique_ptr<GraphNode>;

NodePtr MakeNode(uint32_t childCapacity)
{
    return NodePtr(new GraphNode(childCapacity));
}

// A quarter turn about z: x goes to y, y to -x (row vectors).
Quaternion QuarterTurnZ()
{
    Quaternion q;
    q.z = std::sqrt(0.5f);
    q.w = std::sqrt(0.5f);
    return q;
}

void ExpectVector(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

bool IsEmptyBox(const AABB& box)
{
    return box.GetMin().x == FLT_MAX && box.GetMin().y == FLT_MAX && box.GetMin().z == FLT_MAX &&
           box.GetMax().x == -FLT_MAX && box.GetMax().y == -FLT_MAX && box.GetMax().z == -FLT_MAX;
}

// Counts the scene graph's warnings while installed.
class SceneGraphWarningCount {
public:
    SceneGraphWarningCount() : m_previous(g_sceneGraphWarnings.SetSink([](const char*) { ++s_count; }))
    {
        s_count = 0;
    }
    ~SceneGraphWarningCount() { g_sceneGraphWarnings.SetSink(m_previous); }
    int Get() const { return s_count; }

private:
    static inline int s_count = 0;
    WarningChannel::Sink m_previous;
};

TEST(GraphNodeTest, NewNodeStartsDirtyWithAnEmptyBox)
{
    struct Case {
        uint32_t capacity;
        uint8_t flags;
    };
    for (const Case& c : {Case{0, 0xC7}, Case{1, 0xE7}, Case{8, 0xE7}, Case{40, 0xE7}}) {
        SCOPED_TRACE(c.capacity);
        NodePtr node = MakeNode(c.capacity);
        EXPECT_EQ(node->GetFlags(), c.flags);
        EXPECT_FALSE(node->IsAttached());
        EXPECT_FALSE(node->HasLocalAABB());
        EXPECT_TRUE(IsEmptyBox(node->GetLocalAABB()));
        EXPECT_TRUE(IsEmptyBox(node->GetWorldAABB()));
        // Without local bounds the read only clears the bounds bit.
        EXPECT_EQ(node->GetFlags(), c.flags & ~GraphNode::DIRTY_WORLD_BOUNDS);
        EXPECT_EQ(node->GetWorldAABB().GetRadius(), AABB().GetRadius());
        ExpectVector(node->GetWorldOrientedBox().GetCentre(), {0, 0, 0});
        ExpectVector(node->GetWorldOrientedBox().GetAxis(0), {0, 0, 0});
        ExpectVector(node->GetScale(), {1, 1, 1});
        EXPECT_EQ(node->GetRotation().w, 1.0f);
    }
}

TEST(GraphNodeTest, RefusedAdditionsChangeNothing)
{
    // A node built without child capacity takes no children.
    NodePtr leaf = MakeNode(0);
    NodePtr other = MakeNode(0);
    leaf->AddChild(other.get());
    EXPECT_EQ(leaf->GetChildCount(), 0u);
    EXPECT_EQ(leaf->GetFlags(), 0xC7);
    EXPECT_EQ(other->GetParent(), nullptr);

    // A child that already has a parent must be removed first.
    NodePtr first = MakeNode(2);
    NodePtr second = MakeNode(2);
    NodePtr child = MakeNode(0);
    first->AddChild(child.get());
    second->AddChild(child.get());
    EXPECT_EQ(child->GetParent(), first.get());
    EXPECT_EQ(second->GetChildCount(), 0u);
    EXPECT_EQ(second->GetFlags() & GraphNode::HAS_CHILDREN, 0);
    // Adding it to its own parent again does not list it twice.
    first->AddChild(child.get());
    EXPECT_EQ(first->GetChildCount(), 1u);
}

TEST(GraphNodeTest, LoopsAreRefusedWithAWarning)
{
    SceneGraphWarningCount warnings;
    NodePtr top = MakeNode(1);
    NodePtr middle = MakeNode(1);
    NodePtr bottom = MakeNode(1);
    top->AddChild(middle.get());
    middle->AddChild(bottom.get());

    top->AddChild(top.get());
    bottom->AddChild(top.get());
    EXPECT_EQ(warnings.Get(), 2);
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_EQ(bottom->GetChildCount(), 0u);
    EXPECT_FALSE(GraphNode::IsDescendant(bottom.get(), top.get()));
    EXPECT_TRUE(GraphNode::IsDescendant(top.get(), bottom.get()));
    EXPECT_FALSE(GraphNode::IsDescendant(top.get(), top.get()));
}

TEST(GraphNodeTest, ChainsPastAThousandLinksAreRefused)
{
    // nodes[i] has i parent links above it.
    std::vector<NodePtr> nodes;
    nodes.push_back(MakeNode(1));
    for (int i = 1; i <= GraphNode::MAX_CHAIN_LINKS; ++i) {
        nodes.push_back(MakeNode(1));
        nodes[i - 1]->AddChild(nodes[i].get());
        ASSERT_EQ(nodes[i]->GetParent(), nodes[i - 1].get());
    }
    SceneGraphWarningCount warnings;
    NodePtr extra = MakeNode(0);
    nodes.back()->AddChild(extra.get());
    EXPECT_EQ(extra->GetParent(), nullptr);
    EXPECT_EQ(nodes.back()->GetChildCount(), 0u);
    EXPECT_EQ(warnings.Get(), 1);

    // The deepest node still reads its world position through the chain.
    nodes[0]->SetPosition({1, 0, 0});
    ExpectVector(nodes.back()->GetWorldPosition(), {1, 0, 0});

    // Destroying the chain from the bottom up unlinks each node as it goes.
    while (!nodes.empty()) {
        nodes.pop_back();
    }
}

TEST(GraphNodeTest, RemovingChildrenUpdatesBothSides)
{
    NodePtr parent = MakeNode(12);
    std::vector<NodePtr> children;
    for (int i = 0; i < 12; ++i) {
        children.push_back(MakeNode(0));
        parent->AddChild(children.back().get());
    }
    EXPECT_EQ(parent->GetChildCount(), 12u);
    EXPECT_NE(parent->GetFlags() & GraphNode::HAS_CHILDREN, 0);

    // Clean the flags we can clean, to see what removal marks.
    children[3]->UpdateWorldTransform();
    children[3]->GetWorldPosition();
    children[3]->UpdateWorldTransform();
    children[3]->GetWorldAABB();
    EXPECT_EQ(children[3]->GetFlags(), 0x80);

    parent->RemoveChild(children[3].get());
    EXPECT_EQ(children[3]->GetParent(), nullptr);
    EXPECT_EQ(children[3]->GetFlags(), 0x80 | GraphNode::DIRTY_ON_ATTACH);
    EXPECT_EQ(parent->GetChildCount(), 11u);
    EXPECT_NE(parent->GetFlags() & GraphNode::HAS_CHILDREN, 0);
    for (size_t i = 0; i < parent->GetChildCount(); ++i) {
        EXPECT_NE(parent->GetChild(i), children[3].get());
    }

    for (NodePtr& child : children) {
        child->Detach();
        EXPECT_FALSE(child->IsAttached());
    }
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_EQ(parent->GetFlags() & GraphNode::HAS_CHILDREN, 0);
    // It takes children again.
    parent->AddChild(children[0].get());
    EXPECT_EQ(children[0]->GetParent(), parent.get());
}

TEST(GraphNodeTest, RemovingANodeThatIsNotAChildLeavesItAlone)
{
    NodePtr realParent = MakeNode(1);
    NodePtr stranger = MakeNode(1);
    NodePtr child = MakeNode(0);
    realParent->AddChild(child.get());
    child->UpdateWorldTransform();
    child->GetWorldAABB();
    const uint8_t flags = child->GetFlags();

    stranger->RemoveChild(child.get());
    EXPECT_EQ(child->GetParent(), realParent.get());
    EXPECT_EQ(child->GetFlags(), flags);
    ASSERT_EQ(realParent->GetChildCount(), 1u);
    EXPECT_EQ(realParent->GetChild(0), child.get());

    // A detached node is no one's child either.
    NodePtr loose = MakeNode(0);
    stranger->RemoveChild(loose.get());
    EXPECT_EQ(loose->GetParent(), nullptr);

    // The real parent still lets it go, and destroying it later is clean.
    child->Detach();
    EXPECT_EQ(realParent->GetChildCount(), 0u);
}

TEST(GraphNodeTest, ChangesMarkTheSubtree)
{
    NodePtr root = MakeNode(1);
    NodePtr middle = MakeNode(1);
    NodePtr leaf = MakeNode(0);
    root->AddChild(middle.get());
    middle->AddChild(leaf.get());
    const auto clean = [&] {
        for (GraphNode* node : {root.get(), middle.get(), leaf.get()}) {
            node->GetWorldPosition();
            node->UpdateWorldTransform();
            node->GetWorldAABB();
        }
    };
    const uint8_t rootClean = 0x80 | GraphNode::HAS_CHILDREN | GraphNode::CAN_HAVE_CHILDREN;
    const uint8_t leafClean = 0x80;
    clean();
    ASSERT_EQ(root->GetFlags(), rootClean);
    ASSERT_EQ(leaf->GetFlags(), leafClean);

    middle->SetPosition({0, 1, 0});
    EXPECT_EQ(root->GetFlags(), rootClean);
    EXPECT_EQ(middle->GetFlags(), rootClean | 0x07);
    EXPECT_EQ(leaf->GetFlags(), leafClean | 0x07);
    clean();

    middle->SetRotation(QuarterTurnZ());
    EXPECT_EQ(middle->GetFlags(), rootClean | 0x45);
    EXPECT_EQ(leaf->GetFlags(), leafClean | 0x45);
    clean();

    middle->SetHeight(5.0f);
    EXPECT_EQ(leaf->GetFlags(), leafClean | 0x07);
    EXPECT_EQ(middle->GetPosition().y, 5.0f);
    clean();

    // A local box: only the node gains the local-bounds bit, every
    // descendant's bounds go out of date.
    middle->SetLocalAABB(AABB({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(middle->GetFlags(), rootClean | GraphNode::HAS_LOCAL_BOUNDS | GraphNode::DIRTY_WORLD_BOUNDS);
    EXPECT_EQ(leaf->GetFlags(), leafClean | GraphNode::DIRTY_WORLD_BOUNDS);
    EXPECT_FALSE(leaf->HasLocalAABB());
    EXPECT_EQ(root->GetFlags(), rootClean);

    // The owner's bit is the owner's alone.
    leaf->SetOwnerFlag(false);
    EXPECT_EQ(leaf->GetFlags() & GraphNode::OWNER_FLAG, 0);
    leaf->SetPosition({1, 1, 1});
    EXPECT_EQ(leaf->GetFlags() & GraphNode::OWNER_FLAG, 0);
    leaf->SetOwnerFlag(true);
    EXPECT_NE(leaf->GetFlags() & GraphNode::OWNER_FLAG, 0);
}

TEST(GraphNodeTest, WorldMatrixIsLocalTimesParentAndFollowsTheParent)
{
    NodePtr parent = MakeNode(1);
    NodePtr child = MakeNode(0);
    parent->SetPosition({10, 0, 0});
    parent->SetRotation(QuarterTurnZ());
    parent->SetScale({2, 2, 2});
    child->SetPosition({1, 0, 0});
    parent->AddChild(child.get());

    const Matrix4x4& world = child->UpdateWorldTransform();
    EXPECT_EQ(child->GetFlags() & (GraphNode::DIRTY_WORLD_TRANSFORM | GraphNode::DIRTY_LOCAL_TRANSFORM), 0);
    // The child's x axis turned onto y and scaled by the parent's 2.
    ExpectVector({world.m[0][0], world.m[0][1], world.m[0][2]}, {0, 2, 0});
    ExpectVector({world.m[1][0], world.m[1][1], world.m[1][2]}, {-2, 0, 0});
    ExpectVector({world.m[2][0], world.m[2][1], world.m[2][2]}, {0, 0, 2});
    ExpectVector(world.GetTranslation(), {10, 2, 0});
    EXPECT_EQ(world.m[3][3], 1.0f);
    EXPECT_EQ(world.m[0][3], 0.0f);

    // The cached world position adds positions only.
    ExpectVector(child->GetWorldPosition(), {11, 0, 0});
    EXPECT_NE(child->GetFlags() & GraphNode::DIRTY_WORLD_TRANSFORM, 0);

    // Moving the parent makes the child recompute on its next read.
    parent->SetPosition({20, 0, 0});
    EXPECT_NE(child->GetFlags() & GraphNode::DIRTY_WORLD_TRANSFORM, 0);
    ExpectVector(child->UpdateWorldTransform().GetTranslation(), {20, 2, 0});
    ExpectVector(child->GetWorldPosition(), {21, 0, 0});

    // Detached, the child is its own world again.
    child->Detach();
    ExpectVector(child->UpdateWorldTransform().GetTranslation(), {1, 0, 0});
    EXPECT_EQ(child->UpdateWorldTransform().m[0][0], 1.0f);
}

TEST(GraphNodeTest, WorldBoundsFollowTheChain)
{
    NodePtr parent = MakeNode(1);
    NodePtr child = MakeNode(0);
    parent->SetPosition({10, 0, 0});
    parent->SetRotation(QuarterTurnZ());
    child->SetPosition({1, 0, 0});
    parent->AddChild(child.get());
    child->SetLocalAABB(AABB({0, 0, 0}, {1, 2, 3}));

    // x in [0, 1] turns onto y, y in [0, 2] onto -x; the child sits at
    // (10, 1, 0).
    const AABB& box = child->GetWorldAABB();
    ExpectVector(box.GetMin(), {8, 1, 0});
    ExpectVector(box.GetMax(), {10, 2, 3});
    const OrientedBox& oriented = child->GetWorldOrientedBox();
    ExpectVector(oriented.GetCentre(), {9, 1.5f, 1.5f});
    ExpectVector(oriented.GetAxis(0), {0, 1, 0});
    ExpectVector(oriented.GetHalfExtents(), {0.5f, 1, 1.5f});
    EXPECT_EQ(child->GetFlags() & GraphNode::DIRTY_WORLD_BOUNDS, 0);

    parent->SetPosition({20, 0, 0});
    EXPECT_NE(child->GetFlags() & GraphNode::DIRTY_WORLD_BOUNDS, 0);
    ExpectVector(child->GetWorldAABB().GetMin(), {18, 1, 0});
    ExpectVector(child->GetWorldOrientedBox().GetCentre(), {19, 1.5f, 1.5f});

    // The local box keeps the radius it was given.
    AABB withRadius({0, 0, 0}, {2, 0, 0});
    const float radius = withRadius.GetRadius();
    parent->SetLocalAABB(withRadius);
    EXPECT_EQ(parent->GetLocalAABB().GetRadius(), radius);
}

TEST(GraphNodeTest, DestroyingAParentLeavesItsChildrenDetached)
{
    NodePtr parent = MakeNode(3);
    std::vector<NodePtr> children;
    NodePtr grandchild = MakeNode(0);
    for (int i = 0; i < 3; ++i) {
        children.push_back(MakeNode(1));
        parent->AddChild(children.back().get());
    }
    children[0]->AddChild(grandchild.get());
    for (GraphNode* node : {children[0].get(), children[1].get(), children[2].get(), grandchild.get()}) {
        node->UpdateWorldTransform();
        node->GetWorldPosition();
        node->UpdateWorldTransform();
        node->GetWorldAABB();
    }

    parent.reset();
    for (NodePtr& child : children) {
        EXPECT_EQ(child->GetParent(), nullptr);
        EXPECT_EQ(child->GetFlags() & GraphNode::DIRTY_ON_ATTACH, GraphNode::DIRTY_ON_ATTACH);
    }
    // The subtree below a detached child is marked too, and stays linked.
    EXPECT_EQ(grandchild->GetFlags() & GraphNode::DIRTY_ON_ATTACH, GraphNode::DIRTY_ON_ATTACH);
    EXPECT_EQ(grandchild->GetParent(), children[0].get());
    // The children outlive their parent and keep working.
    children[0]->SetPosition({1, 2, 3});
    ExpectVector(grandchild->GetWorldPosition(), {1, 2, 3});
}

TEST(GraphNodeTest, DestroyingAnAttachedChildLeavesItsParent)
{
    NodePtr parent = MakeNode(2);
    NodePtr kept = MakeNode(0);
    NodePtr dropped = MakeNode(0);
    parent->AddChild(kept.get());
    parent->AddChild(dropped.get());

    dropped.reset();
    ASSERT_EQ(parent->GetChildCount(), 1u);
    EXPECT_EQ(parent->GetChild(0), kept.get());
    kept.reset();
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_EQ(parent->GetFlags() & GraphNode::HAS_CHILDREN, 0);
    // The parent outlives them; marking its subtree touches nothing freed.
    parent->SetPosition({1, 0, 0});
    parent.reset();
}

TEST(GraphNodeTest, NodeMemoryAndFlagBytesGoBackOnce)
{
    GraphNodePool& pool = GraphNodePool::Get();
    const uint64_t nodesBefore = pool.GetNodesInUse();
    const uint64_t flagsBefore = pool.GetFlagBytesInUse();
    {
        NodePtr node = MakeNode(0);
        EXPECT_EQ(pool.GetNodesInUse(), nodesBefore + 1);
        EXPECT_EQ(pool.GetFlagBytesInUse(), flagsBefore + 1);
        EXPECT_FALSE(node->UsesInlineFlagByte());
    }
    EXPECT_EQ(pool.GetNodesInUse(), nodesBefore);
    EXPECT_EQ(pool.GetFlagBytesInUse(), flagsBefore);

    // Past both pools' slots: the nodes come from the heap, the flags live
    // in the nodes themselves, and everything goes back on delete.
    const uint64_t count = GraphNodePool::FLAG_BYTE_CAPACITY + 5;
    ASSERT_GT(count, GraphNodePool::NODE_CAPACITY);
    std::vector<NodePtr> nodes;
    for (uint64_t i = 0; i < count; ++i) {
        nodes.push_back(MakeNode(i % 2));
    }
    EXPECT_EQ(pool.GetNodesInUse(), GraphNodePool::NODE_CAPACITY);
    EXPECT_EQ(pool.GetNodeOverflowLive(), count - GraphNodePool::NODE_CAPACITY + nodesBefore);
    EXPECT_EQ(pool.GetFlagBytesInUse(), GraphNodePool::FLAG_BYTE_CAPACITY);
    int inlineBytes = 0;
    for (const NodePtr& node : nodes) {
        inlineBytes += node->UsesInlineFlagByte() ? 1 : 0;
    }
    EXPECT_EQ(inlineBytes, static_cast<int>(count - GraphNodePool::FLAG_BYTE_CAPACITY + flagsBefore));
    EXPECT_EQ(nodes.back()->GetFlags(), (count - 1) % 2 != 0 ? 0xE7 : 0xC7);
    nodes.back()->SetPosition({1, 0, 0});
    ExpectVector(nodes.back()->GetWorldPosition(), {1, 0, 0});

    nodes.clear();
    EXPECT_EQ(pool.GetNodesInUse(), nodesBefore);
    EXPECT_EQ(pool.GetNodeOverflowLive(), 0u);
    EXPECT_EQ(pool.GetFlagBytesInUse(), flagsBefore);
}

} // namespace
} // namespace zun::graphics
