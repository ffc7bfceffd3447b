#pragma once
// The combined-location build job: turns the static locations of one map
// square into a few merged models plus the models of the locations that
// cannot be merged.
//
// Nothing in the client makes these jobs yet. A creator fills a request
// (the square's location list, co-owned, and its map-square x and z), makes
// the job with the renderer core and the owning square and submits it.
// Process reads each location whose model is built, fills one descriptor
// per location and takes one copy of each distinct model (so the worker
// never reads a model the main thread goes on changing); the worker groups,
// merges and copies (BuildCombinedLocationWorker). The job holds its square
// only weakly: a square that has gone answers MISSING. Main thread, except
// the worker's Run; docs/asset-builder-jobs.md.
//
// OnWorkerResult turns the result into one CombinedLocation per merged
// model (its node under the square's node, its entries' height offsets
// added to the scene's grid with it) and one Location per location built
// alone. A result is not applied when the job was cancelled, its square has
// gone, or the square was unloaded since the job was made (the job then
// cancels itself).

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationData.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
struct KS7Core;
}

namespace zun::game {

class CombinedLocation;
class ConfigProvider;
class Location;
class MapSquare;

class BuildCombinedLocationMain final : public AssetBuilderMain {
public:
    static constexpr int POOL_CAPACITY = 96;
    static constexpr int32_t KIND = 5;
    static constexpr int32_t DEFAULT_PRIORITY = 256;

    BuildCombinedLocationMain(graphics::KS7Core* pCore, const vmk::shared_ptr<MapSquare>& owner,
                              const vmk::shared_ptr<BuildCombinedLocationRequestData>& request, int32_t priority);
    // Releases the model map, the request and the created entities.
    ~BuildCombinedLocationMain() override;

    static vmk::shared_ptr<BuildCombinedLocationMain> Create(
        graphics::KS7Core* pCore, const vmk::shared_ptr<MapSquare>& owner,
        const vmk::shared_ptr<BuildCombinedLocationRequestData>& request, int32_t priority = DEFAULT_PRIORITY);

    // Drops the owner, the model map and the entities; empties the request
    // too unless its worker holds it (then the worker finishes on it).
    void Cancel() override;
    // MISSING without a request, a location list, a core or a living owner;
    // NOTLOADED while the core is not ready; otherwise builds the request
    // and answers READY. The contexts are not used.
    const DataStatus* Process(void* pContext0, void* pContext1) override;
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override;
    // Applies a result (main thread); returns it.
    vmk::shared_ptr<AssetBuilderData> OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result) override;
    // The request data.
    vmk::shared_ptr<AssetBuilderData> GetResult() override;

    const vmk::shared_ptr<BuildCombinedLocationRequestData>& GetRequestData() const { return m_requestData; }
    // Location hash to the request's copy of that model.
    const vmk::unordered_map<uint32_t, const PerModelData*>& GetModelMap() const { return m_modelMap; }
    // Given to every combined location created (its labels read it).
    void SetConfigProvider(const ConfigProvider* pProvider) { m_pConfigProvider = pProvider; }

    // Filled when the result is applied.
    vmk::vector<vmk::shared_ptr<CombinedLocation>> m_combinedLocations;
    vmk::vector<vmk::shared_ptr<Location>> m_locations;

private:
    // The square is still there and holds the filling the job was made for.
    vmk::shared_ptr<MapSquare> LockOwner() const;
    void ApplyResult(BuildCombinedLocationResultData& result, MapSquare& owner);

    graphics::KS7Core* m_pCore;
    const ConfigProvider* m_pConfigProvider = nullptr;
    vmk::shared_ptr<BuildCombinedLocationRequestData> m_requestData;
    vmk::weak_ptr<MapSquare> m_owner;
    uint32_t m_ownerUnloadCount = 0;
    vmk::unordered_map<uint32_t, const PerModelData*> m_modelMap;
};

} // namespace zun::game
