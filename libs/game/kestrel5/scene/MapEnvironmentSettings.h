#pragma once
// The environment of a map square: seven blocks of lighting, fog and sky
// values, each with a reset to its start values, then a few references and
// a last block. The process keeps one default environment with these values
// (GetDefault), made on first use and released at exit. What the values
// drive belongs to the renderer; here they are only held.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

// Something an environment refers to and keeps alive (a texture, a sky
// model); the renderer's own types derive from it.
class EnvironmentResource {
public:
    virtual ~EnvironmentResource() = default;
};

class MapEnvironmentSettings {
public:
    struct Vector4 {
        float m_v[4];
    };

    struct Block1 {
        int32_t m_id;
        float m_values[7];
        void Reset();
    };
    struct Block2 {
        uint8_t m_enabled;
        uint32_t m_colour;
        int32_t m_first;
        int32_t m_second;
        float m_values[3];
        void Reset();
    };
    struct Block3 {
        Vector4 m_colours[3];
        float m_values[4];
        uint8_t m_enabled;
        void Reset();
    };
    struct Block4 {
        Vector4 m_vectors[2];
        float m_values[3];
        Vector4 m_last;
        float m_lastValue;
        // Leaves the last vector's fourth value and the last float.
        void Reset();
    };
    struct Block5 {
        struct Entry {
            uint64_t m_first;
            // 0: not set.
            uint64_t m_reference;
            uint64_t m_third;
            float m_value;
        };
        static constexpr int ENTRIES = 6;
        uint8_t m_enabled;
        int32_t m_count;
        Entry m_entries[ENTRIES];
        uint8_t m_final;
        // Leaves the final byte.
        void Reset();
    };
    struct Block6 {
        uint64_t m_value;
        int32_t m_count;
        void Reset();
    };
    struct Block7 {
        int32_t m_id;
        void Reset();
    };
    struct LastBlock {
        float m_scale;
        int32_t m_ids[3];
        int32_t m_values[3];
    };

    static constexpr int POOL_CAPACITY = 48;

    // Sets every block, then resets each, which gives the same values.
    MapEnvironmentSettings();
    // From the environment pool (the heap once it is full).
    static vmk::shared_ptr<MapEnvironmentSettings> Create();

    // The process-wide default environment.
    static const vmk::shared_ptr<MapEnvironmentSettings>& GetDefault();

    Block1 m_block1;
    Block2 m_block2;
    Block3 m_block3;
    Block4 m_block4;
    Block5 m_block5;
    Block6 m_block6;
    Block7 m_block7;
    vmk::shared_ptr<EnvironmentResource> m_references[3];
    uint8_t m_flag = 0;
    int32_t m_index = -1;
    LastBlock m_last{1.0f, {-1, -1, -1}, {0, 0, 0}};
};

} // namespace zun::game
