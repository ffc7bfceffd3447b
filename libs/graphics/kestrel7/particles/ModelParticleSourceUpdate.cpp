// The model's per-frame hand-over of its particle sources to its particle
// systems. It lives with the particle systems, which build on the model.

#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/graphics/kestrel7/particles/ParticleManager.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"

#include <array>

namespace zun::graphics {

namespace {

Vector3 ToWorld(const Matrix4x4& world, const Vector3& point)
{
    const Vector4 p = world.TransformPoint(point);
    return {p.x, p.y, p.z};
}

} // namespace

void Model::UpdateParticleSources(ParticleManager& manager, const MaterialSettingsTable& materials,
                                  std::vector<vmk::unique_ptr<ParticleSystem>>& systems, const Matrix4x4& world,
                                  AnimationState* animation, const ModelVisibilityList* visibility, bool sticky)
{
    if (m_particleEmitters.empty() && m_particleEffectors.empty()) {
        return;
    }
    if (animation != nullptr) {
        animation->WaitForAsyncUpdate();
    }
    const Matrix4x4 identity = Matrix4x4::Identity();
    const bool haveTables = !manager.GetEmitterDefinitions().empty() && !manager.GetEffectorDefinitions().empty();

    for (const ParticleSourceHandle& source : m_particleEmitters) {
        const ModelVisibilityList::Entry* entry =
            visibility != nullptr ? visibility->Find(source->GetModelID()) : nullptr;
        const bool disabled = entry != nullptr && entry->hidden != 0;

        std::array<ModelParticleSource::Point, ModelParticleSource::NUM_POINTS> points = source->GetPoints();
        if (animation != nullptr) {
            const auto transformPoint = [&](ModelParticleSource::Point& point) {
                m_labelRequests[0] = BoneMapEntry{uint16_t(point.m_label), 0};
                float xyz[3] = {point.m_position.x, point.m_position.y, point.m_position.z};
                const bool transformed = animation->TransformLabelPoint(xyz, m_labelRequests, &identity);
                point.m_position = {xyz[0], xyz[1], xyz[2]};
                return transformed;
            };
            bool ok = points[0].m_label == -1 || transformPoint(points[0]);
            for (int32_t i = 1; i < ModelParticleSource::NUM_POINTS && ok; ++i) {
                if (points[i].m_label != -1) {
                    ok = transformPoint(points[i]);
                }
            }
            if (!ok) {
                continue;
            }
        }
        if (!haveTables) {
            continue;
        }
        // A source naming no definition would only leave an empty system
        // behind: skipped (the system says why).
        // Warned once per source, not on every frame.
        if (manager.FindEmitterDefinition(source->GetSourceID()) == nullptr) {
            if (source->TakeUnknownIdWarning()) {
                g_particleWarnings.Warn("emitter source %u is past the %zu emitter definitions: skipped",
                                        source->GetSourceID(), manager.GetEmitterDefinitions().size());
            }
            continue;
        }
        const size_t index = ParticleSystem::FindOrCreate(manager, materials, systems, source);
        systems[index]->UpdateEmitter(materials, source, ToWorld(world, points[0].m_position),
                                      ToWorld(world, points[1].m_position), ToWorld(world, points[2].m_position),
                                      sticky, disabled);
    }

    const std::array<Vector3, 3> axes{Vector3{world.m[0][0], world.m[0][1], world.m[0][2]},
                                      Vector3{world.m[1][0], world.m[1][1], world.m[1][2]},
                                      Vector3{world.m[2][0], world.m[2][1], world.m[2][2]}};
    for (const ParticleSourceHandle& source : m_particleEffectors) {
        if (!haveTables) {
            break;
        }
        if (manager.FindEffectorDefinition(source->GetSourceID()) == nullptr) {
            if (source->TakeUnknownIdWarning()) {
                g_particleWarnings.Warn("effector source %u is past the %zu effector definitions: skipped",
                                        source->GetSourceID(), manager.GetEffectorDefinitions().size());
            }
            continue;
        }
        ModelParticleSource::Point point = source->GetPoint(0);
        if (animation != nullptr && point.m_label != -1) {
            std::array<BoneTransform, 1> transform{BoneTransform::Identity()};
            m_labelRequests[0] = BoneMapEntry{uint16_t(point.m_label), 0};
            animation->GetTransforms(transform, m_labelRequests, &identity);
            float xyz[3] = {point.m_position.x, point.m_position.y, point.m_position.z};
            transform[0].TransformPoint(xyz);
            point.m_position = {xyz[0], xyz[1], xyz[2]};
        }
        const Vector3 position = ToWorld(world, point.m_position);
        for (const vmk::unique_ptr<ParticleSystem>& system : systems) {
            system->UpdateEffector(source, position, axes);
        }
    }
}

} // namespace zun::graphics
