#include "libs/game/kestrel5/scene/MapEnvironmentSettings.h"

#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

namespace {

// The engine's three default colours, which block 3 starts from.
constexpr MapEnvironmentSettings::Vector4 g_defaultColours[3] = {
    {{0.3f, 0.3f, 0.3f, 0.0f}}, {{0.3f, 0.3f, 0.5f, 0.0f}}, {{0.6f, 0.6f, 0.6f, 0.0f}}};

constexpr float g_block5Values[MapEnvironmentSettings::Block5::ENTRIES] = {0.01f, 1.5f, 0.55f, 0.0f, 3.0f, 0.5f};

} // namespace

void MapEnvironmentSettings::Block1::Reset()
{
    m_id = -1;
    const float values[7] = {-50.0f, 60.0f, -60.0f, 1.15234375f, 0.69921875f, 1.2f, 1.0f};
    for (int i = 0; i < 7; ++i) {
        m_values[i] = values[i];
    }
}

void MapEnvironmentSettings::Block2::Reset()
{
    m_enabled = 1;
    m_colour = 0xC8C0A8FFu;
    m_first = 0;
    m_second = 0;
    m_values[0] = 32.0f;
    m_values[1] = 8.0f;
    m_values[2] = 0.0f;
}

void MapEnvironmentSettings::Block3::Reset()
{
    for (int i = 0; i < 3; ++i) {
        m_colours[i] = g_defaultColours[i];
    }
    m_values[0] = 0.00001f;
    m_values[1] = 17500.0f;
    m_values[2] = 8.0f;
    m_values[3] = 1.5f;
    m_enabled = 1;
}

void MapEnvironmentSettings::Block4::Reset()
{
    m_vectors[0] = {{0.0f, 1.0f, 1.0f, 1.0f}};
    m_vectors[1] = {{1.0f, 0.8f, 0.8f, 40.0f}};
    m_values[0] = 1.0f;
    m_values[1] = 0.7f;
    m_values[2] = 0.5f;
    m_last.m_v[0] = 0.025f;
    m_last.m_v[1] = 0.025f;
    m_last.m_v[2] = 0.025f;
}

void MapEnvironmentSettings::Block5::Reset()
{
    m_enabled = 1;
    m_count = 3;
    for (int i = 0; i < ENTRIES; ++i) {
        m_entries[i] = Entry{0, 0, 0, g_block5Values[i]};
    }
}

void MapEnvironmentSettings::Block6::Reset()
{
    m_value = 0;
    m_count = 0;
}

void MapEnvironmentSettings::Block7::Reset()
{
    m_id = -1;
}

MapEnvironmentSettings::MapEnvironmentSettings()
{
    // The parts a reset leaves alone are set here once.
    m_block4.m_last.m_v[3] = 1.0f;
    m_block4.m_lastValue = 1.0f;
    m_block5.m_final = 1;
    m_block1.Reset();
    m_block2.Reset();
    m_block3.Reset();
    m_block4.Reset();
    m_block5.Reset();
    m_block6.Reset();
    m_block7.Reset();
}

vmk::shared_ptr<MapEnvironmentSettings> MapEnvironmentSettings::Create()
{
    return MakeSharedPool<MapEnvironmentSettings, POOL_CAPACITY>::Create();
}

// Not from the pool: it lives for the whole run.
const vmk::shared_ptr<MapEnvironmentSettings>& MapEnvironmentSettings::GetDefault()
{
    static const vmk::shared_ptr<MapEnvironmentSettings> s_default(new MapEnvironmentSettings());
    return s_default;
}

} // namespace zun::game
