#pragma once
// The particle records the systems keep and the definition tables their
// sources index. Definitions come from content through the scene; a particle
// record is written by the simulation and read by the depth pass, the sort
// and the renderer.

#include "libs/math/Vector.h"

#include <cstdint>
#include <vector>

namespace zun::graphics {

struct ParticleEmitterDefinition {
    // Special values of "above" and "below".
    static constexpr int32_t LINK_NONE = -2;
    static constexpr int32_t LINK_SELF = -1;

    uint32_t m_id = 0;
    float m_azimuthRange[2] = {0.0f, 0.0f};
    float m_zenithRange[2] = {0.0f, 0.0f};
    // An index into the scene's material table; -1: none.
    int32_t m_materialIndex = -1;
    int32_t m_above = LINK_NONE;
    int32_t m_below = LINK_NONE;
    // Indices into the effector definitions.
    std::vector<uint32_t> m_affectors;
    std::vector<uint32_t> m_effectors;
    std::vector<uint32_t> m_localEffectors;
};

struct ParticleEffectorDefinition {
    // The kind: an acceleration, any other value a position.
    static constexpr int32_t KIND_ACCELERATION = 0;

    uint32_t m_reserved = 0;
    Vector3 m_vector;
    int32_t m_kind = KIND_ACCELERATION;
};

struct Particle {
    Vector3 m_position;
    // Written by the depth pass: the distance from the view plane.
    float m_depth = 0.0f;
    // Drawn only when greater than 1.
    float m_size = 0.0f;
    // Radians.
    float m_rotation = 0.0f;
    // 0xAARRGGBB as the simulation writes it.
    uint32_t m_colour = 0;
    // Free for the simulation.
    uint32_t m_reserved[9] = {};
};

} // namespace zun::graphics
