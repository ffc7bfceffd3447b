// The engine's model packet: Model::Decode either takes the whole packet or
// refuses it and leaves the model as it was; a decoded model can be edited,
// bounded, copied and appended without reading outside its batches.

#include "fuzz/FuzzCheck.h"
#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    zun::graphics::g_modelWarnings.SetSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    using namespace zun::graphics;

    Model model;
    zun::CheckedPacket packet(pData, size);
    const ModelDecodeStatus status = model.Decode(packet);
    if (status != ModelDecodeStatus::OK) {
        Check(model.GetConstructedState() == ModelConstructedState::NONE);
        Check(model.GetTransformID() == -1);
        Check(model.GetGeometryInstances().empty() && model.GetBillboardInstances().empty());
        Check(model.GetParticleEmitters().empty() && model.GetParticleEffectors().empty());
        return 0;
    }
    Check(model.GetConstructedState() == ModelConstructedState::DATA);
    for (const Model::GeometryInstanceHandle& instance : model.GetGeometryInstances()) {
        const GeometryBatch& batch = instance->GetBatch();
        const uint32_t vertices = batch.GetVertexCount();
        for (int32_t lod = 0; lod < batch.GetNumLods(); ++lod) {
            for (const uint16_t index : batch.GetIndices(lod)) {
                Check(index < vertices);
            }
        }
        Check(batch.IsHidden() ? instance->GetParts().empty() : instance->GetParts().size() == 1);
    }
    for (const Model::BillboardInstanceHandle& instance : model.GetBillboardInstances()) {
        const BillboardBatch& batch = instance->GetBatch();
        for (const uint16_t index : batch.GetIndexData()) {
            Check(index < batch.GetVertexCount());
        }
    }

    model.CalculateBounds();
    model.CalculateBoneCentres();
    model.StartTransform();
    model.Scale({2.0f, 0.5f, 1.0f});
    model.MirrorZ();
    model.RotateQuarterTurns(3, true);
    model.Translate({100.0f, 0.0f, -40000.0f});
    model.UnifySeamBones();
    model.EndTransform(true);

    Model copy(model, ModelCopyMode::DEEP_COPY);
    Model target;
    target.StartTransform();
    target.Append(copy);
    target.EndTransform(false);
    Check(copy.GetGeometryInstances().empty());
    Check(target.GetGeometryInstances().size() == model.GetGeometryInstances().size());
    return 0;
}
