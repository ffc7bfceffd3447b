// The combined-location worker's whole output, byte for byte, for a square
// whose members take every placement path: quarter turns and placement
// angles, scales, turns and moves from the location transform, the four
// ground-fitting modes (and members that must not be fitted), hidden
// members with and without sounds, animated and multi-atlas locations built
// alone. The digests were taken from the worker before its fast paths.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationWorker.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/ByteDigest.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace combinedlocationoutputtest {
namespace {

using zun::game::BuildCombinedLocationRequestData;
using zun::game::BuildCombinedLocationResultData;
using zun::game::BuildCombinedLocationWorker;
using zun::game::LocationDescriptor;
using zun::graphics::Model;

class NoTexturesOwner final : public zun::graphics::TextureAtlasOwner {
public:
    NoTexturesOwner() { m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0}; }
    const zun::graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const zun::graphics::MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<zun::graphics::TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

    zun::graphicutils::TextureAtlasDesc m_desc;
    zun::graphics::MaterialSettingsTable m_table;
};

class Digest : public zun::testing_support::ByteDigest {
public:
    void AddModel(const Model& model)
    {
        for (const auto& instance : model.GetGeometryInstances()) {
            const auto& batch = instance->GetBatch();
            // Field by field: a position record's padding is not output.
            for (const auto& position : batch.GetPositions()) {
                AddValue(position.x), AddValue(position.y), AddValue(position.z);
                AddValue(position.bone), AddValue(position.label);
            }
            Add(batch.GetVertices().data(), batch.GetVertices().size_bytes());
            Add(batch.GetIndices(0).data(), batch.GetIndices(0).size_bytes());
            for (const auto& part : instance->GetParts()) {
                AddValue(part.m_modelID);
                AddValue(part.m_firstVertex);
            }
        }
        const zun::AABB& box = model.GetAABB();
        AddValue(box.GetMin().x), AddValue(box.GetMin().y), AddValue(box.GetMin().z);
        AddValue(box.GetMax().x), AddValue(box.GetMax().y), AddValue(box.GetMax().z);
    }
};

vmk::shared_ptr<Model> MakeModel(int index, uint32_t faces)
{
    zun::testcontent::GeometryBodyDesc body =
        zun::testcontent::StripGeometryBody(faces, {int16_t(index * 3 - 7), int16_t(index * 4), int16_t(5 - index)});
    body.faceColours.assign(faces, uint16_t(5 + index * 97));
    zun::testcontent::ModelPacketDesc desc;
    desc.geometry.push_back(zun::testcontent::GeometrySection(body, 0, 1));
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteModelPacket(desc);
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    auto model = vmk::make_shared<Model>();
    EXPECT_EQ(model->Decode(packet), zun::graphics::ModelDecodeStatus::OK);
    model->CalculateBounds();
    zun::graphics::ModelTestAccess::SetState(*model, zun::graphics::ModelConstructedState::DATA_MAT_AND_ATLAS);
    return model;
}

zun::game::GroundHeightGrid Heights(int seed)
{
    zun::game::GroundHeightGrid grid(4, vmk::vector<int32_t>(4, 0));
    for (size_t x = 0; x < 4; ++x)
        for (size_t z = 0; z < 4; ++z)
            grid[x][z] = int32_t(80 + seed * 11 + x * 37 - z * 23 + (x * z * seed) % 17);
    return grid;
}

vmk::shared_ptr<BuildCombinedLocationRequestData> MakeSquare(zun::graphics::TextureAtlasManager& manager)
{
    static const std::vector<vmk::shared_ptr<Model>> s_models = [] {
        std::vector<vmk::shared_ptr<Model>> models;
        for (int i = 0; i < 6; ++i)
            models.push_back(MakeModel(i, uint32_t(8 + i * 5)));
        return models;
    }();
    auto request = BuildCombinedLocationRequestData::Create();
    request->atlasManager = &manager;
    for (int i = 0; i < 160; ++i) {
        LocationDescriptor& d = request->descriptors.emplace_back();
        d.locId = i % 6;
        d.rotation = uint8_t((i / 3) % 4);
        // Wall shapes and corners turn by their own angles; 10 and 22 do not.
        static constexpr uint8_t SHAPES[] = {10, 22, 0, 2, 3, 9, 11, 1};
        d.shape = SHAPES[(i / 5) % 8];
        d.modelVariant = uint8_t(i % 2);
        d.xInOwner = int8_t((i * 7) % 64);
        d.zInOwner = int8_t((i * 13) % 64);
        d.ownerBaseX = 8;
        d.ownerBaseZ = 16;
        d.level = int8_t(i % 3);
        d.effectiveLevel = uint8_t(i % 3 + (i % 11 == 0 ? 1 : 0));
        d.posX = int16_t(d.xInOwner * 512 + 256);
        d.posY = int16_t(-40 * (i % 5));
        d.posZ = int16_t(d.zInOwner * 512 + 256);
        d.offsetY = int16_t((i % 4) * 8);
        d.widthFine = int16_t(512 * (1 + i % 2));
        d.lengthFine = int16_t(512 * (1 + (i / 2) % 3));
        d.castsShadows = uint8_t(i % 7 == 0 ? 0 : 1);
        d.noTerrainFlag = uint8_t(i % 13 == 0 ? 1 : 0);
        d.decorOffset = int16_t(i % 3 == 0 ? 16 : 0);
        d.decorByte = uint8_t(i % 2);
        if (i % 4 == 1) {
            d.transform.m_scale[0] = 1.25f;
            d.transform.m_scale[1] = 0.75f;
            d.transform.m_scale[2] = 1.0f + float(i % 3) * 0.125f;
        }
        if (i % 6 == 2) {
            d.transform.m_rotation[1] = 0.38268343f;
            d.transform.m_rotation[3] = 0.9238795f;
        }
        if (i % 5 == 3) {
            d.transform.m_translation[0] = 12.5f;
            d.transform.m_translation[1] = -3.0f;
            d.transform.m_translation[2] = 40.0f;
        }
        d.groundFitMode = i % 5;
        d.groundFitParam = int32_t(0x04080302u + uint32_t(i));
        d.noGroundFit = uint8_t(i % 17 == 0 ? 1 : 0);
        if (i % 3 != 2) {
            d.heightsA = Heights(i % 7);
            d.heightsB = Heights(i % 5 + 3);
        }
        d.hasAnimation = uint8_t(i % 37 == 5 ? 1 : 0);
        d.initiallyHidden = uint8_t(i % 19 == 4 ? 1 : 0);
        if (i % 38 == 4)
            d.sound.m_loopSoundId = 12;
        zun::game::PerModelData& data = request->perModelData[d.GetLocationHash()];
        if (data.m_model == nullptr) {
            data.hash = d.GetLocationHash();
            data.m_model = s_models[size_t(d.locId)];
            data.multiAtlas = uint8_t(d.locId == 5 && d.modelVariant == 1 ? 1 : 0);
        }
    }
    return request;
}

TEST(CombinedLocationOutputTest, ASquareBuildsTheSameBytes)
{
    NoTexturesOwner owner;
    zun::graphics::TextureAtlasManager manager(owner);
    uint64_t digests[2] = {};
    for (uint64_t& digest : digests) {
        BuildCombinedLocationWorker worker;
        worker.m_request = MakeSquare(manager);
        ASSERT_EQ(worker.Run(), zun::DataStatus::READY);
        const auto& result = static_cast<const BuildCombinedLocationResultData&>(*worker.m_result);
        ASSERT_FALSE(result.combinedModels.empty());
        ASSERT_FALSE(result.individualLocations.empty());
        Digest out;
        for (const auto& entry : result.combinedModels) {
            out.AddModel(*entry.model);
            for (const auto& record : entry.records) {
                out.AddValue(record.m_partId);
                out.AddValue(record.m_position);
                out.AddValue(record.m_bounds.GetMin().x), out.AddValue(record.m_bounds.GetMin().y);
                out.AddValue(record.m_bounds.GetMax().x), out.AddValue(record.m_bounds.GetMax().z);
            }
        }
        for (const auto& entry : result.individualLocations)
            out.AddModel(*entry.model);
        digest = out.Get();
    }
    EXPECT_EQ(digests[0], 0xbd56170be89e24e5ull) << std::hex << "0x" << digests[0];
    EXPECT_EQ(digests[1], digests[0]);
}

} // namespace
} // namespace combinedlocationoutputtest
