// Model::Decode: the top level of the model packet (ModelPacketFormat.h).
// The batches and particle sources are built into lists of their own and
// replace the model's only when the whole packet was read, so a refused
// packet leaves the model as it was.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelArena.h"
#include "libs/graphics/kestrel7/model/ModelPacketFormat.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/ModelTransformCounter.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"

namespace zun::graphics {

namespace {

// A material number is the index + 1; 0 names none.
int32_t MaterialFromNumber(uint16_t number)
{
    return static_cast<int32_t>(number) - 1;
}

ModelParticleSource::Point ReadPoint(CheckedPacket& packet)
{
    ModelParticleSource::Point point;
    point.m_position.x = packet.GetLE<float>();
    point.m_position.y = packet.GetLE<float>();
    point.m_position.z = packet.GetLE<float>();
    // Widened as a signed value: 0xFFFF (no label) becomes -1.
    point.m_label = static_cast<int16_t>(packet.GetLE<uint16_t>());
    return point;
}

} // namespace

const char* ToString(ModelDecodeStatus status)
{
    switch (status) {
    case ModelDecodeStatus::OK:
        return "ok";
    case ModelDecodeStatus::TRUNCATED:
        return "truncated";
    case ModelDecodeStatus::BAD_TYPE:
        return "unexpected model type";
    case ModelDecodeStatus::BAD_VERSION:
        return "unexpected packet version";
    case ModelDecodeStatus::BAD_GEOMETRY:
        return "geometry batch refused";
    case ModelDecodeStatus::BAD_BILLBOARD:
        return "billboard batch refused";
    }
    return "unknown";
}

ModelDecodeStatus Model::Decode(CheckedPacket& packet)
{
    packet.SetPos(0);
    const uint64_t size = packet.GetSize();
    const auto refuse = [&](ModelDecodeStatus status, const char* detail) {
        g_modelWarnings.Warn("Model: packet of %llu bytes refused (%s%s%s)", static_cast<unsigned long long>(size),
                             ToString(status), detail[0] != '\0' ? ": " : "", detail);
        return status;
    };

    const uint8_t modelType = packet.GetUInt8();
    if (packet.HasFailed()) {
        return refuse(ModelDecodeStatus::TRUNCATED, "no header");
    }
    if (modelType != static_cast<uint8_t>(ModelFormatType::KS7)) {
        g_modelWarnings.Warn("Model: Unexpected model type field in ks7: %u", static_cast<unsigned>(modelType));
        return ModelDecodeStatus::BAD_TYPE;
    }
    const uint8_t packetVersion = packet.GetUInt8();
    if (packet.HasFailed()) {
        return refuse(ModelDecodeStatus::TRUNCATED, "no version");
    }
    if (packetVersion == 0 || packetVersion > MODELRAWKS7_CURRENT_PACKED_VERSION) {
        g_modelWarnings.Warn("Model: Unexpected model packetVersion field in ks7: %u",
                             static_cast<unsigned>(packetVersion));
        return ModelDecodeStatus::BAD_VERSION;
    }
    packet.Skip(1); // reserved
    const uint32_t geometryCount = packet.GetLE<uint16_t>();
    const uint32_t billboardCount = packet.GetUInt8();
    const uint32_t emitterCount = packet.GetUInt8();
    const uint32_t effectorCount = packet.GetUInt8();
    if (packet.HasFailed()) {
        return refuse(ModelDecodeStatus::TRUNCATED, "short header");
    }
    // Every section has at least its head: counts that the bytes left
    // cannot hold are refused before anything is reserved for them.
    const uint64_t leastBytes = uint64_t(geometryCount) * modelpacket::GEOMETRY_SECTION_HEAD_SIZE +
                                uint64_t(billboardCount) * modelpacket::BILLBOARD_SECTION_HEAD_SIZE +
                                uint64_t(emitterCount) * modelpacket::EMITTER_RECORD_SIZE +
                                uint64_t(effectorCount) * modelpacket::EFFECTOR_RECORD_SIZE;
    if (leastBytes > packet.GetRemaining()) {
        return refuse(ModelDecodeStatus::TRUNCATED, "counts above the bytes left");
    }

    // The geometry batches' arrays come from one arena sized by a first
    // walk over their sections' counts. A section that does not measure
    // will be refused below; the batches before it then use the heap.
    vmk::shared_ptr<ModelArena> arena;
    {
        const uint8_t* pSection = packet.GetData() + packet.GetPos();
        uint64_t left = packet.GetRemaining();
        uint64_t arenaBytes = 0;
        bool measured = true;
        for (uint32_t i = 0; i < geometryCount && measured; ++i) {
            uint64_t sectionBytes = 0;
            uint64_t bytes = 0;
            measured = left >= modelpacket::GEOMETRY_SECTION_HEAD_SIZE &&
                       GeometryBatch::MeasureSection(pSection + modelpacket::GEOMETRY_SECTION_HEAD_SIZE,
                                                     left - modelpacket::GEOMETRY_SECTION_HEAD_SIZE, pSection[0],
                                                     sectionBytes, bytes);
            pSection += modelpacket::GEOMETRY_SECTION_HEAD_SIZE + sectionBytes;
            left -= modelpacket::GEOMETRY_SECTION_HEAD_SIZE + sectionBytes;
            arenaBytes += bytes;
        }
        if (measured && arenaBytes != 0) {
            arena = vmk::make_shared<ModelArena>(arenaBytes);
        }
    }

    vmk::vector<GeometryInstanceHandle> geometryInstances;
    geometryInstances.reserve(geometryCount);
    for (uint32_t i = 0; i < geometryCount; ++i) {
        const uint32_t flags = packet.GetLE<uint32_t>();
        const uint8_t partTag = packet.GetUInt8();
        const uint16_t materialNumber = packet.GetLE<uint16_t>();
        if (packet.HasFailed()) {
            return refuse(ModelDecodeStatus::TRUNCATED, "geometry section head");
        }
        // One draw part per decoded instance: room for one.
        GeometryInstanceHandle instance = GeometryBatchInstance::Create(this, 1);
        GeometryBatch& batch = instance->GetBatch();
        const GeometryBatch::DecodeStatus status = batch.Decode(packet, static_cast<uint8_t>(flags), arena);
        if (status != GeometryBatch::DecodeStatus::OK) {
            return refuse(ModelDecodeStatus::BAD_GEOMETRY, GeometryBatch::DecodeStatusName(status));
        }
        instance->SetMaterialFlag(GeometryBatchInstance::MATERIAL_NOT_DRAWN, batch.IsHidden());
        if (!batch.IsHidden()) {
            instance->InitialisePart(static_cast<int32_t>(m_modelID), partTag, MaterialFromNumber(materialNumber));
        }
        geometryInstances.push_back(std::move(instance));
    }

    vmk::vector<BillboardInstanceHandle> billboardInstances;
    billboardInstances.reserve(billboardCount);
    for (uint32_t i = 0; i < billboardCount; ++i) {
        const uint8_t partTag = packet.GetUInt8();
        const uint16_t firstMaterial = packet.GetLE<uint16_t>();
        const uint16_t secondMaterial = packet.GetLE<uint16_t>();
        if (packet.HasFailed()) {
            return refuse(ModelDecodeStatus::TRUNCATED, "billboard section head");
        }
        BillboardInstanceHandle instance = BillboardBatchInstance::Create(this, 1);
        const BillboardBatch::DecodeResult result = instance->GetBatch().Decode(packet);
        if (result != BillboardBatch::DecodeResult::OK) {
            return refuse(ModelDecodeStatus::BAD_BILLBOARD, BillboardBatch::GetDecodeResultName(result));
        }
        instance->InitialisePart(static_cast<int32_t>(m_modelID), partTag, MaterialFromNumber(firstMaterial),
                                 MaterialFromNumber(secondMaterial));
        billboardInstances.push_back(std::move(instance));
    }

    vmk::vector<ParticleSourceHandle> emitters;
    emitters.reserve(emitterCount);
    for (uint32_t i = 0; i < emitterCount; ++i) {
        const uint16_t sourceID = packet.GetLE<uint16_t>();
        const ModelParticleSource::Point point0 = ReadPoint(packet);
        const ModelParticleSource::Point point1 = ReadPoint(packet);
        const ModelParticleSource::Point point2 = ReadPoint(packet);
        if (packet.HasFailed()) {
            return refuse(ModelDecodeStatus::TRUNCATED, "emitter record");
        }
        emitters.push_back(ModelParticleSource::CreateEmitter(sourceID, point0, point1, point2));
    }

    vmk::vector<ParticleSourceHandle> effectors;
    effectors.reserve(effectorCount);
    for (uint32_t i = 0; i < effectorCount; ++i) {
        const uint16_t sourceID = packet.GetLE<uint16_t>();
        const ModelParticleSource::Point point = ReadPoint(packet);
        if (packet.HasFailed()) {
            return refuse(ModelDecodeStatus::TRUNCATED, "effector record");
        }
        effectors.push_back(ModelParticleSource::CreateEffector(sourceID, point));
    }

    // The whole packet was good: the new lists replace the old ones, whose
    // instances and sources go back to their pools.
    m_geometryBatchInstances.swap(geometryInstances);
    m_billboardBatchInstances.swap(billboardInstances);
    m_particleEmitters.swap(emitters);
    m_particleEffectors.swap(effectors);
    m_transformID = ModelTransformCounter::Next();
    m_constructedState = ModelConstructedState::DATA;
    return ModelDecodeStatus::OK;
}

} // namespace zun::graphics
