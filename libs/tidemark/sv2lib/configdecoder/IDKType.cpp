#include "libs/tidemark/sv2lib/configdecoder/IDKType.h"

#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordFields.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCount.h"

namespace zun::tidemark {

namespace {

struct IdentityKits {
    ConfigRecordCache<IDKType> records{ConfigGroups::IDK, ConfigGroups::RECORD_CACHE_SIZE};
    vmk::shared_ptr<Xr4> models;
    int32_t count = -1;
};

IdentityKits& IdentityKitState()
{
    static IdentityKits s_kits;
    return s_kits;
}

} // namespace

void IDKType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models)
{
    IdentityKits& state = IdentityKitState();
    state.count = config ? CountConfigRecords(*config, ConfigGroups::IDK) : -1;
    state.records.SetProvider(std::move(config));
    state.models = std::move(models);
}

int32_t IDKType::GetCount()
{
    return IdentityKitState().count;
}

vmk::shared_ptr<IDKType> IDKType::Get(int32_t id)
{
    return IdentityKitState().records.Get(id);
}

const vmk::shared_ptr<Xr4>& IDKType::GetModelArchive()
{
    return IdentityKitState().models;
}

void IDKType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        bodyPart = packet.GetUInt8();
        break;
    case 2: {
        const uint32_t n = packet.GetUInt8();
        models.clear();
        if (uint64_t(n) * 2 > packet.GetRemaining()) {
            packet.Skip(packet.GetRemaining() + 1);
            break;
        }
        models.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            models.push_back(packet.GetUInt16());
        }
        break;
    }
    case 3:
        unselectable = true;
        break;
    case 40:
        DecodeReplacementPairs(packet, recolourFrom, recolourTo);
        break;
    case 41:
        DecodeReplacementPairs(packet, retextureFrom, retextureTo);
        break;
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
        headModels[size_t(opcode - 60)] = packet.GetUInt16();
        break;
    default:
        break;
    }
}

bool IDKType::AreModelsReady() const
{
    return ConfigModelFiles::AreSettled(GetModelArchive().get(), {models.data(), models.size()});
}

bool IDKType::AreHeadModelsReady() const
{
    bool ready = true;
    for (int32_t model : headModels) {
        if (model != -1) {
            ready = ConfigModelFiles::IsSettled(GetModelArchive().get(), model) && ready;
        }
    }
    return ready;
}

void IDKType::Recolour(ModelUnlit& model) const
{
    ConfigModelFiles::Recolour(model, {recolourFrom.data(), recolourFrom.size()},
                               {recolourTo.data(), recolourTo.size()},
                               {retextureFrom.data(), retextureFrom.size()},
                               {retextureTo.data(), retextureTo.size()});
}

vmk::shared_ptr<ModelUnlit> IDKType::GetModel() const
{
    if (models.empty()) {
        return nullptr;
    }
    bool pending = false;
    // A model that cannot be loaded is left out; when none can, there is
    // nothing to recolour.
    vmk::shared_ptr<ModelUnlit> model =
        ConfigModelFiles::LoadMerged(GetModelArchive().get(), {models.data(), models.size()}, false, pending);
    if (model != nullptr) {
        Recolour(*model);
    }
    return model;
}

vmk::shared_ptr<ModelUnlit> IDKType::GetHeadModel() const
{
    std::array<int32_t, HEAD_MODEL_SLOTS> used{};
    size_t count = 0;
    for (int32_t model : headModels) {
        if (model != -1) {
            used[count++] = model;
        }
    }
    bool pending = false;
    vmk::shared_ptr<ModelUnlit> model =
        ConfigModelFiles::LoadMerged(GetModelArchive().get(), {used.data(), count}, true, pending);
    if (model != nullptr) {
        Recolour(*model);
    }
    return model;
}

} // namespace zun::tidemark
