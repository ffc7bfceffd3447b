#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/vmk/SmallContainers.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

vmk::flat_set<int32_t>& WarnedModelIds()
{
    static vmk::flat_set<int32_t> s_ids;
    return s_ids;
}

void WarnMissingModel(int32_t modelId)
{
    vmk::flat_set<int32_t>& warned = WarnedModelIds();
    if (warned.contains(modelId)) {
        return;
    }
    if (warned.size() < ConfigModelFiles::MAX_WARNED_IDS) {
        warned.insert(modelId);
    }
    ReportMissingModel(modelId);
}

} // namespace

bool ConfigModelFiles::IsSettled(Xr4* pArchive, int32_t modelId)
{
    if (pArchive == nullptr) {
        return true;
    }
    vmk::shared_ptr<zun::CheckedPacket> bytes;
    const DataStatus* pStatus = pArchive->GetFile(bytes, modelId, 0, nullptr, true);
    if (pStatus == DataStatus::MISSING) {
        WarnMissingModel(modelId);
        return true;
    }
    return pStatus == DataStatus::READY;
}

vmk::shared_ptr<ModelUnlit> ConfigModelFiles::Load(Xr4* pArchive, int32_t modelId, bool& pending)
{
    pending = false;
    if (pArchive == nullptr) {
        return nullptr;
    }
    const DataStatus* pStatus = DataStatus::MISSING;
    vmk::shared_ptr<ModelUnlit> pModel = ModelUnlit::Load(*pArchive, modelId, 0, pStatus);
    if (pStatus == DataStatus::READY && pModel != nullptr) {
        return pModel;
    }
    if (pStatus == DataStatus::NOTLOADED) {
        pending = true;
    } else {
        WarnMissingModel(modelId);
    }
    return nullptr;
}

vmk::shared_ptr<ModelUnlit> ConfigModelFiles::LoadMerged(Xr4* pArchive, std::span<const int32_t> ids,
                                                         bool alwaysMerge, bool& pending)
{
    pending = false;
    vmk::small_vector<vmk::shared_ptr<ModelUnlit>, 8> parts;
    for (int32_t id : ids) {
        bool partPending = false;
        vmk::shared_ptr<ModelUnlit> part = Load(pArchive, id, partPending);
        pending = pending || partPending;
        if (part != nullptr) {
            parts.push_back(std::move(part));
        }
    }
    if (pending || (parts.empty() && !ids.empty())) {
        return nullptr;
    }
    if (parts.size() == 1 && !alwaysMerge) {
        return parts[0];
    }
    auto merged = vmk::make_shared<ModelUnlit>();
    merged->ConstructMerged(std::span<const vmk::shared_ptr<ModelUnlit>>(parts.data(), parts.size()));
    return merged;
}

bool ConfigModelFiles::AreSettled(Xr4* pArchive, std::span<const int32_t> ids)
{
    bool settled = true;
    for (int32_t id : ids) {
        settled = IsSettled(pArchive, id) && settled;
    }
    return settled;
}

namespace {

template <class T>
void RecolourPairs(ModelUnlit& model, std::span<const T> from, std::span<const T> to, std::span<const T> textureFrom,
                   std::span<const T> textureTo)
{
    const size_t colours = std::min(from.size(), to.size());
    for (size_t i = 0; i < colours; ++i) {
        model.Recolour(uint16_t(from[i]), uint16_t(to[i]));
    }
    const size_t textures = std::min(textureFrom.size(), textureTo.size());
    for (size_t i = 0; i < textures; ++i) {
        model.Retexture(int16_t(textureFrom[i]), int16_t(textureTo[i]));
    }
}

} // namespace

void ConfigModelFiles::Recolour(ModelUnlit& model, std::span<const int16_t> from, std::span<const int16_t> to,
                                std::span<const int16_t> textureFrom, std::span<const int16_t> textureTo)
{
    RecolourPairs(model, from, to, textureFrom, textureTo);
}

void ConfigModelFiles::Recolour(ModelUnlit& model, std::span<const uint16_t> from, std::span<const uint16_t> to,
                                std::span<const uint16_t> textureFrom, std::span<const uint16_t> textureTo)
{
    RecolourPairs(model, from, to, textureFrom, textureTo);
}

void ConfigModelFiles::ResetWarnings()
{
    WarnedModelIds().clear();
}

} // namespace zun::tidemark
