#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

namespace {

constexpr int64_t MODEL_DRAWER_NEAR = Rasteriser3D::NEAR_DEPTH;
// Projected positions are saturated here; the rasteriser drops anything
// past its guard band anyway.
constexpr int64_t MODEL_DRAWER_SCREEN_LIMIT = int64_t(1) << 30;

// A corner on its way to the screen: view position and what it carries.
struct ModelDrawerCorner {
    int64_t m_x;
    int64_t m_y;
    int64_t m_z;
    double m_red;
    double m_green;
    double m_blue;
    double m_u;
    double m_v;
};

ModelDrawerCorner ModelDrawerLerp(const ModelDrawerCorner& first, const ModelDrawerCorner& second, int64_t nearZ)
{
    // The point of the edge at depth nearZ, always computed from its corner
    // in front: two faces sharing the edge then meet at the same point, with
    // no crack between them.
    const bool firstInFront = first.m_z >= nearZ;
    const ModelDrawerCorner& a = firstInFront ? first : second;
    const ModelDrawerCorner& b = firstInFront ? second : first;
    const double t = double(nearZ - a.m_z) / double(b.m_z - a.m_z);
    ModelDrawerCorner out;
    out.m_x = a.m_x + std::llround(double(b.m_x - a.m_x) * t);
    out.m_y = a.m_y + std::llround(double(b.m_y - a.m_y) * t);
    out.m_z = nearZ;
    out.m_red = a.m_red + (b.m_red - a.m_red) * t;
    out.m_green = a.m_green + (b.m_green - a.m_green) * t;
    out.m_blue = a.m_blue + (b.m_blue - a.m_blue) * t;
    out.m_u = a.m_u + (b.m_u - a.m_u) * t;
    out.m_v = a.m_v + (b.m_v - a.m_v) * t;
    return out;
}

uint32_t ModelDrawerTint(uint32_t rgb, const ModelLit& model)
{
    const uint32_t amount = model.m_tintEnabled;
    if (amount == 0) {
        return rgb;
    }
    const uint32_t tint = (uint32_t(model.m_tint[0]) << 16) | (uint32_t(model.m_tint[1]) << 8) | model.m_tint[2];
    uint32_t out = 0;
    for (uint32_t shift : {16u, 8u, 0u}) {
        const uint32_t mixed = (((rgb >> shift) & 0xFF) * (255 - amount) + ((tint >> shift) & 0xFF) * amount + 127) / 255;
        out |= mixed << shift;
    }
    return out;
}

int64_t ModelDrawerSaturate(int64_t value)
{
    return std::clamp(value, -MODEL_DRAWER_SCREEN_LIMIT, MODEL_DRAWER_SCREEN_LIMIT);
}

} // namespace

void ModelDrawer::TransformForModel(const ModelLit& model, int32_t angle1, int32_t angle2, int32_t angle3,
                                    int32_t angle4, int32_t x, int32_t y, int32_t z)
{
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    const int64_t sin1 = pSin[angle1 & Trig::MASK], cos1 = pCos[angle1 & Trig::MASK];
    const int64_t sin2 = pSin[angle2 & Trig::MASK], cos2 = pCos[angle2 & Trig::MASK];
    const int64_t sin3 = pSin[angle3 & Trig::MASK], cos3 = pCos[angle3 & Trig::MASK];
    const int64_t sin4 = pSin[angle4 & Trig::MASK], cos4 = pCos[angle4 & Trig::MASK];
    for (int32_t i = 0; i < model.m_vertexCount; ++i) {
        int64_t vx = model.m_vertexX[i];
        int64_t vy = model.m_vertexY[i];
        int64_t vz = model.m_vertexZ[i];
        int64_t t = (vy * sin3 + vx * cos3) >> 16;
        vy = (vy * cos3 - vx * sin3) >> 16;
        vx = t;
        t = (vy * cos1 - vz * sin1) >> 16;
        vz = (vy * sin1 + vz * cos1) >> 16;
        vy = t + y;
        t = (vz * sin2 + vx * cos2) >> 16;
        vz = (vz * cos2 - vx * sin2) >> 16;
        vx = t + x;
        vz += z;
        t = (vy * cos4 - vz * sin4) >> 16;
        vz = (vy * sin4 + vz * cos4) >> 16;
        m_viewX[i] = vx;
        m_viewY[i] = t;
        m_viewZ[i] = vz;
    }
}

void ModelDrawer::DrawModel(ModelLit& model, int32_t angle1, int32_t angle2, int32_t angle3, int32_t angle4, int32_t x,
                            int32_t y, int32_t z)
{
    if (!PrepareVertices(model)) {
        return;
    }
    TransformForModel(model, angle1, angle2, angle3, angle4, x, y, z);
    DrawFaces(model, Projection::PERSPECTIVE, m_rasteriser.GetZoom(), false, 0, 0);
    FinishModel(model);
}

void ModelDrawer::DrawModelOrthographic(ModelLit& model, int32_t angle1, int32_t angle2, int32_t angle3,
                                        int32_t angle4, int32_t x, int32_t y, int32_t z, int32_t zoom)
{
    if (!PrepareVertices(model)) {
        return;
    }
    TransformForModel(model, angle1, angle2, angle3, angle4, x, y, z);
    DrawFaces(model, Projection::ORTHOGRAPHIC, zoom, false, 0, 0);
    FinishModel(model);
}

void ModelDrawer::FinishModel(ModelLit& model)
{
    if (model.m_changed) {
        ++m_statistics.m_uploaded;
    }
    model.m_changed = false;
    model.m_lastSubmitFrame = m_frame;
}

void ModelDrawer::SetClickBoxMode(int32_t mode)
{
    m_rasteriser.SetClickBoxMode(mode);
}

int32_t ModelDrawer::GetClickBoxMode() const
{
    return m_rasteriser.GetClickBoxMode();
}

bool ModelDrawer::DrawModelInScene(ModelSource& entity, int32_t angle, int32_t pitchSin, int32_t pitchCos,
                                   int32_t yawSin, int32_t yawCos, int32_t x, int32_t y, int32_t z, uint64_t typecode,
                                   uint32_t highlightColour, int32_t highlightAlpha, bool deferred)
{
    if (!m_rasteriser.IsModelDrawing()) {
        return false;
    }
    vmk::shared_ptr<ModelLit> pModel = entity.GetModel();
    if (!pModel || !PrepareVertices(*pModel)) {
        return false;
    }
    ModelLit& model = *pModel;
    // The camera's own sines come from the caller; clamp them to the table's
    // range so that nothing they hold can overflow the products below.
    const int64_t camera[4] = {std::clamp<int64_t>(pitchSin, -65536, 65536), std::clamp<int64_t>(pitchCos, -65536, 65536),
                               std::clamp<int64_t>(yawSin, -65536, 65536), std::clamp<int64_t>(yawCos, -65536, 65536)};
    auto toView = [&camera](int64_t vx, int64_t vy, int64_t vz, int64_t& outX, int64_t& outY, int64_t& outZ) {
        const int64_t turnedX = (vz * camera[2] + vx * camera[3]) >> 16;
        const int64_t turnedZ = (vz * camera[3] - vx * camera[2]) >> 16;
        outX = turnedX;
        outY = (vy * camera[1] - turnedZ * camera[0]) >> 16;
        outZ = (vy * camera[0] + turnedZ * camera[1]) >> 16;
    };

    model.CalculateBounds();
    int64_t centreX = 0;
    int64_t centreY = 0;
    int64_t centreZ = 0;
    toView(x, y, z, centreX, centreY, centreZ);
    const int64_t reach = model.m_diameter;
    if (centreZ + reach < MODEL_DRAWER_NEAR || centreZ - reach > m_rasteriser.GetDrawDistance()) {
        return false;
    }

    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    const int64_t sin = pSin[angle & Trig::MASK];
    const int64_t cos = pCos[angle & Trig::MASK];
    for (int32_t i = 0; i < model.m_vertexCount; ++i) {
        const int64_t vx = model.m_vertexX[i];
        const int64_t vz = model.m_vertexZ[i];
        const int64_t turnedX = ((vz * sin + vx * cos) >> 16) + x;
        const int64_t turnedZ = ((vz * cos - vx * sin) >> 16) + z;
        toView(turnedX, int64_t(model.m_vertexY[i]) + y, turnedZ, m_viewX[i], m_viewY[i], m_viewZ[i]);
    }

    const bool picking = !deferred && m_pPick != nullptr && m_pPick->IsEnabled() && TypeCode::IsInteractive(typecode);
    bool coarse = false;
    if (picking) {
        // The click box in the model's turned frame, seen through the camera.
        int64_t low[3];
        int64_t high[3];
        if (m_rasteriser.GetClickBoxMode() == CLICK_BOX_AABB) {
            model.CalculateAABB(angle);
            low[0] = int64_t(model.m_aabbCentreX) - model.m_aabbHalfX;
            high[0] = int64_t(model.m_aabbCentreX) + model.m_aabbHalfX;
            low[1] = int64_t(model.m_aabbCentreY) - model.m_aabbHalfY;
            high[1] = int64_t(model.m_aabbCentreY) + model.m_aabbHalfY;
            low[2] = int64_t(model.m_aabbCentreZ) - model.m_aabbHalfZ;
            high[2] = int64_t(model.m_aabbCentreZ) + model.m_aabbHalfZ;
        } else if (model.m_boundsState == 2) {
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = -int64_t(model.m_radius);
                high[axis] = model.m_radius;
            }
        } else {
            low[0] = low[2] = -int64_t(model.m_xzRadius);
            high[0] = high[2] = model.m_xzRadius;
            low[1] = -int64_t(model.m_height);
            high[1] = model.m_bottomY;
        }
        int64_t left = INT64_MAX;
        int64_t right = INT64_MIN;
        int64_t top = INT64_MAX;
        int64_t bottom = INT64_MIN;
        bool behind = false;
        for (int corner = 0; corner < 8; ++corner) {
            int64_t viewX = 0;
            int64_t viewY = 0;
            int64_t viewZ = 0;
            const int64_t bx = (corner & 1) ? high[0] : low[0];
            const int64_t by = (corner & 2) ? high[1] : low[1];
            const int64_t bz = (corner & 4) ? high[2] : low[2];
            toView(bx + x, by + y, bz + z, viewX, viewY, viewZ);
            if (viewZ < MODEL_DRAWER_NEAR) {
                behind = true;
                continue;
            }
            const int64_t sx = m_rasteriser.GetCentreX() + viewX * m_rasteriser.GetZoom() / viewZ;
            const int64_t sy = m_rasteriser.GetCentreY() + viewY * m_rasteriser.GetZoom() / viewZ;
            left = std::min(left, sx);
            right = std::max(right, sx);
            top = std::min(top, sy);
            bottom = std::max(bottom, sy);
        }
        const int64_t mouseX = m_pPick->GetMouseX();
        const int64_t mouseY = m_pPick->GetMouseY();
        // A box reaching behind the camera covers the screen on its side.
        coarse = behind || (mouseX >= left && mouseX <= right && mouseY >= top && mouseY <= bottom);
    }

    bool hit = false;
    if (!deferred) {
        hit = DrawFaces(model, Projection::PERSPECTIVE, m_rasteriser.GetZoom(), coarse && !model.m_pickFlag, 0, 0);
    }
    if (highlightAlpha > 0) {
        const uint32_t colour = ColourPalette::GetTable()[highlightColour & 0xFFFF];
        DrawFaces(model, Projection::PERSPECTIVE, m_rasteriser.GetZoom(), false, colour,
                  uint8_t(std::min(highlightAlpha, 255)));
    }
    if (coarse && (model.m_pickFlag || hit)) {
        m_pPick->Add(typecode);
    }
    if (!deferred) {
        ++m_statistics.m_drawnInScene;
    }
    FinishModel(model);
    return true;
}

bool ModelDrawer::PrepareVertices(const ModelLit& model)
{
    const uint64_t count = uint64_t(std::max(model.m_vertexCount, 0));
    if (count == 0 || model.m_vertexX.size() < count || model.m_vertexY.size() < count ||
        model.m_vertexZ.size() < count) {
        return false;
    }
    if (m_viewX.size() < count) {
        m_viewX.Resize(count, vmk::Array<int64_t>::ALLOW_REALLOCATION);
        m_viewY.Resize(count, vmk::Array<int64_t>::ALLOW_REALLOCATION);
        m_viewZ.Resize(count, vmk::Array<int64_t>::ALLOW_REALLOCATION);
    }
    return true;
}

bool ModelDrawer::DrawFaces(ModelLit& model, Projection projection, int32_t zoom, bool testPointer,
                            uint32_t overlayColour, uint8_t overlayOpacity)
{
    // Arrays shorter than the face count (content built them) limit it.
    uint64_t faceCount = uint64_t(std::max(model.m_faceCount, 0));
    for (const ModelLit::IntArray* pArray : {&model.m_faceA, &model.m_faceB, &model.m_faceC, &model.m_faceColourA,
                                             &model.m_faceColourB, &model.m_faceColourC}) {
        faceCount = std::min(faceCount, pArray->size());
    }
    if (faceCount == 0) {
        return false;
    }
    const bool perspective = projection == Projection::PERSPECTIVE;
    const int64_t vertexCount = model.m_vertexCount;
    if (m_order.size() < faceCount) {
        m_order.Resize(faceCount, vmk::Array<FaceOrder>::ALLOW_REALLOCATION);
    }
    uint64_t ordered = 0;
    for (uint64_t face = 0; face < faceCount; ++face) {
        const int64_t a = model.m_faceA[face];
        const int64_t b = model.m_faceB[face];
        const int64_t c = model.m_faceC[face];
        if (model.m_faceColourC[face] == -2 || a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount ||
            c >= vertexCount) {
            continue;
        }
        if (perspective && m_viewZ[a] < MODEL_DRAWER_NEAR && m_viewZ[b] < MODEL_DRAWER_NEAR &&
            m_viewZ[c] < MODEL_DRAWER_NEAR) {
            continue;
        }
        FaceOrder& entry = m_order[ordered++];
        entry.m_face = int32_t(face);
        entry.m_priority = model.m_facePriorities && face < model.m_facePriorities->size()
                               ? (*model.m_facePriorities)[face]
                               : model.m_priority;
        entry.m_depth = m_viewZ[a] + m_viewZ[b] + m_viewZ[c];
    }
    // Back to front: lower priorities first, then the farthest; ties keep
    // the model's face order.
    std::sort(m_order.begin(), m_order.begin() + ordered, [](const FaceOrder& left, const FaceOrder& right) {
        if (left.m_priority != right.m_priority) {
            return left.m_priority < right.m_priority;
        }
        if (left.m_depth != right.m_depth) {
            return left.m_depth > right.m_depth;
        }
        return left.m_face < right.m_face;
    });

    const uint32_t* pPalette = ColourPalette::GetTable();
    RasterTextureSource* pTextures = m_rasteriser.GetTextureSource();
    const int64_t centreX = m_rasteriser.GetCentreX();
    const int64_t centreY = m_rasteriser.GetCentreY();
    const int64_t mouseX = m_pPick != nullptr ? m_pPick->GetMouseX() : 0;
    const int64_t mouseY = m_pPick != nullptr ? m_pPick->GetMouseY() : 0;
    bool hit = false;

    for (uint64_t index = 0; index < ordered; ++index) {
        const int32_t face = m_order[index].m_face;
        const int32_t vertices[3] = {model.m_faceA[face], model.m_faceB[face], model.m_faceC[face]};
        ModelDrawerCorner corners[3];
        for (int i = 0; i < 3; ++i) {
            corners[i] = ModelDrawerCorner{m_viewX[vertices[i]], m_viewY[vertices[i]], m_viewZ[vertices[i]], 0, 0, 0, 0, 0};
        }
        // Faces turned away from the camera are not drawn: seen from the
        // camera their corners run clockwise on the screen.
        __int128 facing;
        if (perspective) {
            const __int128 ax = corners[0].m_x, ay = corners[0].m_y, az = corners[0].m_z;
            const __int128 bx = corners[1].m_x, by = corners[1].m_y, bz = corners[1].m_z;
            const __int128 cx = corners[2].m_x, cy = corners[2].m_y, cz = corners[2].m_z;
            facing = -(ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx));
        } else {
            const __int128 ax = corners[0].m_x - corners[1].m_x, ay = corners[0].m_y - corners[1].m_y;
            const __int128 cx = corners[2].m_x - corners[1].m_x, cy = corners[2].m_y - corners[1].m_y;
            facing = ax * cy - ay * cx;
        }
        if (facing <= 0) {
            continue;
        }

        const int32_t colourA = model.m_faceColourA[face];
        const int32_t colourB = model.m_faceColourB[face];
        const int32_t colourC = model.m_faceColourC[face];
        const bool flat = colourC == -1;
        const int32_t colours[3] = {colourA, flat ? colourA : colourB, flat ? colourA : colourC};
        int32_t texture = -1;
        if (model.m_faceTextures && uint64_t(face) < model.m_faceTextures->size()) {
            texture = (*model.m_faceTextures)[face];
        }
        int32_t textureSize = 0;
        if (texture >= 0 && overlayOpacity == 0) {
            bool opaque = true;
            if (pTextures == nullptr || pTextures->GetTexels(texture, textureSize, opaque) == nullptr) {
                textureSize = 0;
            }
        }
        for (int i = 0; i < 3; ++i) {
            uint32_t rgb;
            if (overlayOpacity != 0) {
                rgb = overlayColour & 0xFFFFFF;
            } else if (texture >= 0) {
                const uint32_t lightness = uint32_t(colours[i]) & 0x7F;
                rgb = textureSize > 0 ? std::min<uint32_t>(lightness * 2, 255) * 0x010101u
                                      : pPalette[lightness] & 0xFFFFFF;
            } else {
                rgb = pPalette[uint32_t(colours[i]) & 0xFFFF] & 0xFFFFFF;
            }
            rgb = ModelDrawerTint(rgb, model);
            corners[i].m_red = double((rgb >> 16) & 0xFF);
            corners[i].m_green = double((rgb >> 8) & 0xFF);
            corners[i].m_blue = double(rgb & 0xFF);
        }
        if (textureSize > 0) {
            // The texture plane: P at texel (0, 0), M at (size, 0), N at
            // (0, size); each corner's coordinates are its projection onto
            // that plane, in model space.
            int64_t p = vertices[0];
            int64_t m = vertices[1];
            int64_t n = vertices[2];
            if (model.m_faceTextureCoords && uint64_t(face) < model.m_faceTextureCoords->size()) {
                const int64_t mapping = (*model.m_faceTextureCoords)[face];
                if (mapping != 255 && mapping < model.m_textureMappingCount &&
                    uint64_t(mapping) < model.m_textureMappingP.size() &&
                    uint64_t(mapping) < model.m_textureMappingM.size() &&
                    uint64_t(mapping) < model.m_textureMappingN.size()) {
                    const int64_t mp = model.m_textureMappingP[mapping];
                    const int64_t mm = model.m_textureMappingM[mapping];
                    const int64_t mn = model.m_textureMappingN[mapping];
                    if (mp >= 0 && mm >= 0 && mn >= 0 && mp < vertexCount && mm < vertexCount && mn < vertexCount) {
                        p = mp;
                        m = mm;
                        n = mn;
                    }
                }
            }
            auto position = [&model](int64_t vertex, double (&out)[3]) {
                out[0] = model.m_vertexX[vertex];
                out[1] = model.m_vertexY[vertex];
                out[2] = model.m_vertexZ[vertex];
            };
            double origin[3];
            double axisU[3];
            double axisV[3];
            position(p, origin);
            position(m, axisU);
            position(n, axisV);
            double uu = 0, uv = 0, vv = 0;
            for (int k = 0; k < 3; ++k) {
                axisU[k] -= origin[k];
                axisV[k] -= origin[k];
                uu += axisU[k] * axisU[k];
                uv += axisU[k] * axisV[k];
                vv += axisV[k] * axisV[k];
            }
            const double determinant = uu * vv - uv * uv;
            for (int i = 0; i < 3; ++i) {
                double point[3];
                position(vertices[i], point);
                double du = 0, dv = 0;
                for (int k = 0; k < 3; ++k) {
                    du += (point[k] - origin[k]) * axisU[k];
                    dv += (point[k] - origin[k]) * axisV[k];
                }
                if (determinant != 0.0) {
                    corners[i].m_u = (du * vv - dv * uv) / determinant * textureSize;
                    corners[i].m_v = (dv * uu - du * uv) / determinant * textureSize;
                }
            }
        }

        // Clip to the near plane: up to four corners remain.
        ModelDrawerCorner polygon[4];
        int count = 0;
        if (perspective) {
            for (int i = 0; i < 3; ++i) {
                const ModelDrawerCorner& current = corners[i];
                const ModelDrawerCorner& next = corners[(i + 1) % 3];
                const bool currentIn = current.m_z >= MODEL_DRAWER_NEAR;
                const bool nextIn = next.m_z >= MODEL_DRAWER_NEAR;
                if (currentIn) {
                    polygon[count++] = current;
                }
                if (currentIn != nextIn) {
                    polygon[count++] = ModelDrawerLerp(current, next, MODEL_DRAWER_NEAR);
                }
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                polygon[count++] = corners[i];
            }
        }
        if (count < 3) {
            continue;
        }

        RasterTriangle triangle;
        triangle.m_texture = textureSize > 0 ? texture : -1;
        uint32_t opacity = overlayOpacity != 0 ? overlayOpacity : 255u;
        if (overlayOpacity == 0 && model.m_faceAlphas && uint64_t(face) < model.m_faceAlphas->size()) {
            opacity = 255u - (*model.m_faceAlphas)[face];
        }
        triangle.m_opacity = uint8_t(opacity);
        RasterVertex projected[4];
        for (int i = 0; i < count; ++i) {
            const ModelDrawerCorner& corner = polygon[i];
            int64_t sx;
            int64_t sy;
            if (perspective) {
                sx = centreX + ModelDrawerSaturate(corner.m_x) * zoom / corner.m_z;
                sy = centreY + ModelDrawerSaturate(corner.m_y) * zoom / corner.m_z;
            } else {
                sx = centreX + ModelDrawerSaturate(corner.m_x) * zoom / 512;
                sy = centreY + ModelDrawerSaturate(corner.m_y) * zoom / 512;
            }
            projected[i].m_x = int32_t(ModelDrawerSaturate(sx));
            projected[i].m_y = int32_t(ModelDrawerSaturate(sy));
            projected[i].m_depth = perspective ? int32_t(std::min<int64_t>(corner.m_z, INT32_MAX)) : 1;
            const auto channel = [](double value) { return uint32_t(std::clamp(value + 0.5, 0.0, 255.0)); };
            projected[i].m_colour = (channel(corner.m_red) << 16) | (channel(corner.m_green) << 8) |
                                    channel(corner.m_blue);
            projected[i].m_u = float(corner.m_u);
            projected[i].m_v = float(corner.m_v);
        }
        for (int fan = 1; fan + 1 < count; ++fan) {
            triangle.m_corners[0] = projected[0];
            triangle.m_corners[1] = projected[fan];
            triangle.m_corners[2] = projected[fan + 1];
            m_rasteriser.DrawTriangle(triangle);
            if (testPointer && Rasteriser3D::Contains(triangle, mouseX, mouseY)) {
                hit = true;
            }
        }
    }
    return hit;
}

} // namespace zun::tidemark
