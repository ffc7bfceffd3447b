#pragma once
// What the model job's test program builds its jobs' inputs from: strip
// model packets, model requests, a materials owner with one KS7 texture, a
// holder of a request's mutex, ground height grids and location types.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/scene/entities/LocationHelpers.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/materials/textures/TextureData.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <array>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace zun::game::modeljob_testing {

using zun::CheckedPacket;
using zun::graphics::MaterialSettings;
using zun::graphics::MaterialSettingsTable;
using zun::graphics::Model;
using zun::graphics::TextureAtlasOwner;
using zun::graphics::TextureData;
using Request = vmk::shared_ptr<BuildModelRequestData>;
namespace testcontent = zun::testcontent;

// One geometry section: a strip of two faces, vertex i at (10 i, 10 (i % 2),
// 0) plus `origin`, face colours `colours`, material id `material` (-1:
// none).
inline CheckedPacket StripPacket(std::initializer_list<uint16_t> colours = {5, 6}, int32_t material = 3,
                          std::array<int16_t, 3> origin = {})
{
    testcontent::GeometryBodyDesc body = testcontent::StripGeometryBody(2, origin);
    body.faceColours = colours;
    testcontent::ModelPacketDesc desc;
    desc.geometry.push_back(testcontent::GeometrySection(body, 0, static_cast<uint16_t>(material + 1)));
    const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
    return CheckedPacket(bytes.data(), bytes.size());
}

inline Request MakeRequest(int packets)
{
    Request request = BuildModelRequestData::Create();
    for (int i = 0; i < packets; ++i) {
        request->packets.push_back(StripPacket());
    }
    request->model = vmk::make_shared<Model>();
    return request;
}

// Materials 0 .. 9, 7 with one KS7 texture of 64 texels (id 500).
class MaterialsOwner final : public TextureAtlasOwner {
public:
    MaterialsOwner()
    {
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
        for (int32_t id = 0; id < 10; ++id) {
            m_records[id].m_valid = true;
            m_records[id].m_materialId = id;
            m_records[id].m_blendMode = 0;
        }
        m_records[7].m_ks7 = true;
        m_records[7].m_ks7TextureIds[0] = 500;
        m_records[7].m_ks7TextureSizes[0] = 64;
        m_table.m_pRecords = m_records;
        m_table.m_count = 10;
        m_texture = vmk::make_shared<TextureData>();
        m_texture->width = 96;
        m_texture->height = 96;
        m_texture->dataMipLevels = 1;
        m_texture->rgbData.Resize(uint64_t(96) * 96 * 4, 255);
        m_texture->byteLength = uint32_t(m_texture->rgbData.size());
    }
    const zun::graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t textureId, uint32_t) override
    {
        return textureId == 500 ? m_texture : vmk::shared_ptr<TextureData>();
    }

    zun::graphicutils::TextureAtlasDesc m_desc;
    MaterialSettings m_records[10];
    MaterialSettingsTable m_table;
    vmk::shared_ptr<TextureData> m_texture;
};

// Holds a request's mutex on a thread of its own, as a running worker does,
// until Release (a thread may not try a mutex it holds itself).
class MutexHolder {
public:
    explicit MutexHolder(std::mutex& mutex)
        : m_thread([this, &mutex] {
            std::lock_guard<std::mutex> lock(mutex);
            m_locked.set_value();
            m_release.get_future().wait();
        })
    {
        m_locked.get_future().wait();
    }
    ~MutexHolder() { Release(); }
    void Release()
    {
        if (m_thread.joinable()) {
            m_release.set_value();
            m_thread.join();
        }
    }

private:
    std::promise<void> m_locked;
    std::promise<void> m_release;
    std::thread m_thread;
};

// 3 x 3 samples: a footprint of one tile with one to spare on each side;
// height = base + slopeX x i + slopeZ x j.
inline GroundHeightGrid Ground(int32_t base, int32_t slopeX = 0, int32_t slopeZ = 0)
{
    GroundHeightGrid grid(3);
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            grid[size_t(i)].push_back(base + slopeX * i + slopeZ * j);
        }
    }
    return grid;
}

inline vmk::shared_ptr<LocType> MakeLocType(int32_t hillChange, int32_t parameter, int32_t width = 1, int32_t length = 1)
{
    auto type = LocType::Create(nullptr, 40);
    type->m_hillChange = hillChange;
    type->m_hillChangeParameter = parameter;
    type->m_width = width;
    type->m_length = length;
    return type;
}

} // namespace zun::game::modeljob_testing
