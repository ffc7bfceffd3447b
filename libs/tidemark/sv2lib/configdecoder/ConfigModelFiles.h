#pragma once
// The model files of the configuration types' model builders (the models
// archive, group = model id, file 0): readiness requests and loads that
// treat a file the archive will never deliver (absent from the index, or
// refused by the decoder) as settled. Waiting on such a file would hold the
// map build or the appearance code for ever, so the readiness checks count
// it as ready and the builders leave that model out; each such id is warned
// about once ("config records" channel). Logic thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun::tidemark {

class ModelUnlit;
class Xr4;

class ConfigModelFiles {
public:
    // Ids remembered as warned about; past this further ids are warned
    // about again, which bounds the memory content can make us spend.
    static constexpr uint32_t MAX_WARNED_IDS = 4096;

    // Asks for the model's group with the keep flag (the load that follows
    // finds it unpacked). True when it is here or will never be: READY or
    // MISSING. No archive: true (nothing will ever arrive).
    static bool IsSettled(Xr4* pArchive, int32_t modelId);
    // The decoded model, or null: not loaded yet (`pending` set) or missing
    // (warned once, `pending` clear).
    static vmk::shared_ptr<ModelUnlit> Load(Xr4* pArchive, int32_t modelId, bool& pending);
    static vmk::shared_ptr<ModelUnlit> Load(Xr4* pArchive, int32_t modelId)
    {
        bool pending = false;
        return Load(pArchive, modelId, pending);
    }
    // The models of `ids` loaded and joined in list order (one model is
    // used as it is unless `alwaysMerge`; none gives an empty merged
    // model), leaving out those that will never arrive. Null with `pending`
    // while any has not arrived; null alone when every listed one is
    // missing.
    static vmk::shared_ptr<ModelUnlit> LoadMerged(Xr4* pArchive, std::span<const int32_t> ids, bool alwaysMerge,
                                                  bool& pending);
    // Readiness of every id in the list (all asked, so that every missing
    // group is requested at once).
    static bool AreSettled(Xr4* pArchive, std::span<const int32_t> ids);
    // Colour pairs, then texture pairs, in order (the shorter list of a
    // pair bounds it).
    static void Recolour(ModelUnlit& model, std::span<const int16_t> from, std::span<const int16_t> to,
                         std::span<const int16_t> textureFrom, std::span<const int16_t> textureTo);
    static void Recolour(ModelUnlit& model, std::span<const uint16_t> from, std::span<const uint16_t> to,
                         std::span<const uint16_t> textureFrom, std::span<const uint16_t> textureTo);
    // Forgets which ids were warned about (tests).
    static void ResetWarnings();
};

} // namespace zun::tidemark
