#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelWorker.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelResultData.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <cmath>
#include <mutex>
#include <span>

namespace zun::game {

namespace {

using graphics::Model;

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// rotation(y, a) x rotation(x, b) x rotation(z, c).
Quaternion RotationYXZ(const Vector3& angles)
{
    const float sa = std::sin(angles.x * 0.5f);
    const float ca = std::cos(angles.x * 0.5f);
    const float sb = std::sin(angles.y * 0.5f);
    const float cb = std::cos(angles.y * 0.5f);
    const float sc = std::sin(angles.z * 0.5f);
    const float cc = std::cos(angles.z * 0.5f);
    Quaternion q;
    q.x = sa * cb * sc + ca * sb * cc;
    q.y = sa * cb * cc - ca * sb * sc;
    q.z = ca * cb * sc - sa * sb * cc;
    q.w = ca * cb * cc + sa * sb * sc;
    return q;
}

// (from, to) pairs, either side -1 skipping the pair; values cut to their
// low 16 bits. The request's check refused lists of odd length.
template <class EDIT>
void ApplyPairs(const vmk::vector<int32_t>& pairs, EDIT&& edit)
{
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const int32_t from = pairs[i];
        const int32_t to = pairs[i + 1];
        if (from != -1 && to != -1) {
            edit(static_cast<uint16_t>(from), static_cast<uint16_t>(to));
        }
    }
}

// Slot s replaces each of its values by alternative choice[s] of that
// value, when the value has that many alternatives. The request's check
// made sure of the array lengths.
template <class EDIT>
void ApplySlots(const vmk::Array<uint8_t>& choice, const vmk::Array<vmk::Array<uint16_t>>& values,
                const vmk::Array<vmk::Array<vmk::Array<uint16_t>>>& alternatives, EDIT&& edit)
{
    if (choice.empty()) {
        return;
    }
    for (uint64_t slot = 0; slot < BuildModelRequestData::SLOT_COUNT; ++slot) {
        const uint8_t n = choice[slot];
        const vmk::Array<uint16_t>& slotValues = values[slot];
        for (uint64_t k = 0; k < slotValues.size(); ++k) {
            const vmk::Array<uint16_t>& options = alternatives[slot][k];
            if (n < options.size()) {
                edit(slotValues[k], options[n]);
            }
        }
    }
}

std::span<const uint16_t> Span(const vmk::Array<uint16_t>& array)
{
    return {array.data(), static_cast<size_t>(array.size())};
}

// The edits of part `index` of `request`, in their fixed order.
void EditPart(const BuildModelRequestData& request, size_t index, Model& part)
{
    if (index < request.partScales.size() && request.partScales[index] != 1.0f) {
        const float s = request.partScales[index];
        part.Scale(Vector3(s, s, s));
    }
    if (index < request.partRotations.size() && !IsZero(request.partRotations[index])) {
        part.Rotate(RotationYXZ(request.partRotations[index]), true);
    }
    if (index < request.partTranslations.size() && !IsZero(request.partTranslations[index])) {
        part.Translate(request.partTranslations[index]);
    }
    if (index < request.partRecolours.size()) {
        ApplyPairs(request.partRecolours[index], [&](uint16_t from, uint16_t to) { part.Recolour(from, to); });
    }
    if (index < request.partRetextures.size()) {
        ApplyPairs(request.partRetextures[index], [&](uint16_t from, uint16_t to) { part.Retexture(from, to); });
    }
    if (request.mirror != 0) {
        part.MirrorZ();
    }
    if (index < request.partOffsets.size() && !IsZero(request.partOffsets[index])) {
        part.Translate(request.partOffsets[index]);
    }
    if (request.scale.x != 1.0f || request.scale.y != 1.0f || request.scale.z != 1.0f) {
        part.Scale(request.scale);
    }
    // The destination palette was refused before any part was decoded.
    if (!request.recolourFrom.empty() && !request.recolourTo.empty()) {
        part.RecolourPalette(Span(request.recolourFrom), Span(request.recolourTo));
    }
    if (!request.retextureFrom.empty() && !request.retextureTo.empty()) {
        part.RetextureLists(Span(request.retextureFrom), Span(request.retextureTo));
    }
    ApplySlots(request.recolourSlotChoice, request.recolourSlotColours, request.recolourSlotAlternatives,
               [&](uint16_t from, uint16_t to) { part.Recolour(from, to); });
    ApplySlots(request.retextureSlotChoice, request.retextureSlotTextures, request.retextureSlotAlternatives,
               [&](uint16_t from, uint16_t to) { part.Retexture(from, to); });
    if (request.blendAmount != 0) {
        part.BlendHSL(request.blendHue, request.blendSaturation, request.blendLightness, request.blendAmount);
    }
    if (request.lightnessFactor != 0) {
        part.ScaleLightness(request.lightnessFactor);
    }
}

} // namespace

vmk::shared_ptr<BuildModelWorker> BuildModelWorker::Create()
{
    return MakeSharedPool<BuildModelWorker, POOL_CAPACITY>::Create();
}

const DataStatus* BuildModelWorker::Run()
{
    auto* pRequest = static_cast<BuildModelRequestData*>(m_request.get());
    if (pRequest == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }
    std::lock_guard<std::mutex> lock(pRequest->m_mutex);
    BuildModelRequestData& request = *pRequest;
    if (request.model == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }
    // The request comes from content: a shape the steps cannot follow
    // refuses it whole, before the target is touched.
    if (const char* refusal = request.Refusal()) {
        graphics::g_modelWarnings.Warn("BuildModelWorker: request refused (%s)", refusal);
        m_result = nullptr;
        return DataStatus::READY;
    }

    Model& target = *request.model;
    target.StartTransform();
    {
        Model part;
        for (size_t i = 0; i < request.packets.size(); ++i) {
            // The decoder warns once for a packet it refuses.
            if (part.Decode(request.packets[i]) != graphics::ModelDecodeStatus::OK) {
                target.EndTransform(false);
                m_result = nullptr;
                return DataStatus::READY;
            }
            part.StartTransform();
            EditPart(request, i, part);
            part.EndTransform(false);
            part.CalculateBounds();
            target.Append(part);
        }
    }
    if (request.packets.size() >= 2) {
        target.UnifySeamBones();
    }
    if (request.constructAmount >= 2) {
        target.SetSmoothNormals(request.normalSharing != 0);
        target.SetUseUncompressedAtlas(request.atlasVariant != 0);
        target.SetAtlasEntryFlag(request.atlasMaterialOption);
        target.ApplyMaterials(*request.materialList);
        if (request.mergeBatches != 0) {
            target.MergeInstancesByMaterial(request.textureManager->GetOwner().GetAtlasDesc(),
                                            request.compressedTextures);
        }
        target.SortDrawParts();
        target.ApplyMaterialColours(*request.materialList);
    }
    target.Translate(request.translation);
    target.EndTransform(false);
    target.CalculateBoneCentres();
    target.SetModelID(static_cast<uint32_t>(request.partId), false);

    vmk::shared_ptr<BuildModelResultData> result = BuildModelResultData::Create();
    result->model = request.model;
    m_result = result;
    return DataStatus::READY;
}

} // namespace zun::game
