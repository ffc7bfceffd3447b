#pragma once
// One body of water of the engine scene: a rotated rectangle of water with a
// surface height and a depth, the surface mesh the terrain build makes for
// it (16-byte `WaterVertex`, uint16 triangle list), its GPU buffers and its
// `WaterMaterial`. As a Drawable it queues the reflection pass (2, drawn as
// the water reflection pass 6), the main pass (4), the minimap (5) and the
// water-only pass (7) once its buffers are up and its textures are loaded;
// the water patch renderer draws the items.
//
// The owner fills the geometry (SetGeometry) on any thread and uploads it on
// the main thread (CreateBuffers): off the main thread nothing is created and
// the arrays are kept. The owner also sets the model matrix, the view mask,
// the material's parameters, the texture manager and the renderer.

#include "libs/graphics/kestrel7/renderer/Drawable.h"
#include "libs/graphics/kestrel7/water/WaterMaterial.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/primitives/AABB.h"
#include "libs/math/primitives/OrientedBox.h"
#include "libs/vmk/WarningChannel.h"

#include <cstdint>
#include <vector>

namespace zun {
class VertexDeclaration;
}

namespace zun::graphics {

class TextureManager;
class WaterPatchRenderer;

extern WarningChannel g_waterWarnings;

// The build job's description of one water body.
struct WaterDefinition {
    float x = 0.0f;        // centre
    float y = 0.0f;        // surface height
    float z = 0.0f;        // centre
    int32_t sizeX = 0;     // extent along the body's own x axis
    int32_t sizeZ = 0;     // extent along the body's own z axis
    Quaternion rotation;
    int32_t depth = 0;     // vertical extent of the bounds

    // Whether the body covers (px, pz) of the XZ plane: the angles the
    // rectangle's corners span around the point add up to a full turn (with
    // 1% slack). A point on a corner or an edge counts as inside.
    bool ContainsPoint(uint32_t px, uint32_t pz) const;
};

#pragma pack(push, 1)
// The terrain build's water vertex: "aWaterPosition_Depth" (x, surface y,
// z, depth as int16), a linear colour the water shaders do not read, and
// "aWaterFlow" (flow x and z, x 2047).
struct WaterVertex {
    int16_t x;
    int16_t y;
    int16_t z;
    int16_t depth;
    uint8_t colour[4];
    int16_t flowX;
    int16_t flowZ;
};
#pragma pack(pop)
static_assert(sizeof(WaterVertex) == 16);

class WaterPatch : public Drawable {
public:
    static constexpr int32_t DEFAULT_DRAW_FLAGS = 2;
    // The queue every water item goes into, and the one the main pass takes
    // under REFRACTION.
    static constexpr uint32_t QUEUE_WATER = 3;
    static constexpr uint32_t QUEUE_REFRACTION = 4;
    static constexpr uint8_t TAG_WATER = 2;
    static constexpr uint8_t TAG_MAIN = 4;
    static constexpr uint8_t TAG_MINIMAP = 5;
    static constexpr float MINIMAP_RAISE = 100.0f;
    // Positions are stored minus this so that they fit 16 bits.
    static constexpr float POSITION_OFFSET = 16383.0f;

    explicit WaterPatch(const WaterDefinition& definition);
    ~WaterPatch() override;
    WaterPatch(const WaterPatch&) = delete;
    WaterPatch& operator=(const WaterPatch&) = delete;

    // The surface mesh: three indices per triangle into `vertices`. Any
    // thread; the buffers must not be up yet.
    void SetGeometry(std::vector<uint16_t> indices, std::vector<WaterVertex> vertices);
    // Uploads both arrays, binds them with the water declaration and frees
    // the arrays; true when uploaded. Off the main thread nothing is created
    // (with a warning) and the arrays are kept; a patch without a complete
    // triangle, or with an index past its vertices, has nothing to upload.
    bool CreateBuffers();
    // Empties the shader slots, releases the textures and destroys the
    // buffers and the input assembler state.
    void ReleaseGPUResources();
    bool HasBuffers() const { return m_indexBuffer.IsCreated(); }
    const InputAssemblerState& GetInputAssemblerState() const { return m_inputAssemblerState; }
    // The declaration shared by every water patch.
    static const VertexDeclaration& GetVertexDeclaration();

    void AddToRenderPass(SceneRenderQueues& queues, RendererSet& renderers, const SceneViewData& view,
                         SceneEffects& effects) override;
    // In the main pass, while the debug-bounds switch is on: the world
    // bounds and the body's oriented box for the default collector.
    void DebugDraw(uint32_t renderPassType, const SceneViewData& view) override;
    static void SetDebugBounds(bool enabled);
    static bool IsDebugBounds();

    WaterMaterial& GetMaterial() { return m_material; }
    const WaterMaterial& GetMaterial() const { return m_material; }
    // Patch-to-world transform, owned by the caller; null: identity.
    void SetModelMatrix(const Matrix4x4* pMatrix) { m_pModelMatrix = pMatrix; }
    Matrix4x4 GetModelMatrix() const { return m_pModelMatrix != nullptr ? *m_pModelMatrix : Matrix4x4::Identity(); }
    const Matrix4x4* GetModelMatrixPointer() const { return m_pModelMatrix; }
    // Where the material's textures come from, and the texture-quality
    // setting they load with. Without a manager a patch whose material
    // names textures is not queued.
    void SetTextureManager(TextureManager* pTextures, int32_t textureSetting)
    {
        m_pTextureManager = pTextures;
        m_textureSetting = textureSetting;
    }
    void SetRenderer(WaterPatchRenderer* pRenderer) { m_pRenderer = pRenderer; }
    WaterPatchRenderer* GetRenderer() const { return m_pRenderer; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    const AABB& GetLocalBounds() const { return m_localBounds; }
    // The body's oriented box in patch space.
    const OrientedBox& GetLocalBox() const { return m_localBox; }
    const std::vector<uint16_t>& GetIndices() const { return m_indices; }
    const std::vector<WaterVertex>& GetVertices() const { return m_vertices; }
    uint32_t GetIndexCount() const { return m_indexCount; }

private:
    bool LoadTextures();

    AABB m_localBounds;
    OrientedBox m_localBox;
    WaterMaterial m_material;
    bool m_enabled = true;
    Quaternion m_rotation;
    Vector3 m_centre;
    int32_t m_sizeX;
    int32_t m_sizeZ;
    int32_t m_depth;
    const Matrix4x4* m_pModelMatrix = nullptr;
    std::vector<uint16_t> m_indices;
    std::vector<WaterVertex> m_vertices;
    // Indices of the geometry, kept once the arrays are freed.
    uint32_t m_indexCount = 0;
    IndexBuffer m_indexBuffer;
    VertexBuffer m_vertexBuffer;
    InputAssemblerState m_inputAssemblerState;
    TextureManager* m_pTextureManager = nullptr;
    int32_t m_textureSetting = 0;
    WaterPatchRenderer* m_pRenderer = nullptr;
};

} // namespace zun::graphics
