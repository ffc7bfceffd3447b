#pragma once
// What the zone and world message tests share: recording scene, audio,
// option and entity doubles, the records they read (sequences, objects,
// locations) served from a configuration archive in memory, and a client in
// the game state that applies the peer's messages.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/constants/LocShape.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/session/ServerMessage.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/entities/SpotAnimEntity.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/gamepeer/PeerZoneMessages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zun::zonetest {

using Tile = std::tuple<int32_t, int32_t, int32_t>;     // level, x, z
using SlotKey = std::tuple<int32_t, int32_t, int32_t, int32_t>; // level, x, z, layer

struct ZoneLog {
    struct Animated {
        int32_t x, z, layer, part, locId, shape, rotation, seqId;
        bool operator==(const Animated&) const = default;
    };
    struct ObjTrigger {
        int32_t trigger, level, absoluteX, absoluteZ, objectId, category, budget;
        bool operator==(const ObjTrigger&) const = default;
    };
    struct ModelRequest {
        int32_t locId, shape, rotation, level, fineX, height, fineZ;
        bool operator==(const ModelRequest&) const = default;
    };
    struct Placed {
        SlotKey slot;
        int32_t renderLevel, locId, rotation, shape;
        bool operator==(const Placed&) const = default;
    };
    struct LocTrigger {
        int32_t trigger, locId, category;
        SlotKey slot;
        bool operator==(const LocTrigger&) const = default;
    };
    struct Icon {
        bool added;
        int32_t level, x, z, element;
        bool operator==(const Icon&) const = default;
    };
    // What the scene holds and answers.
    std::map<SlotKey, LocSlot> locs;
    std::map<int32_t, int32_t> effectSeqs;
    bool locModels = true;
    // Locations whose models are not loaded.
    std::set<int32_t> unreadyLocs;
    std::map<Tile, int32_t> tileFlags;
    int32_t ambientVolume = 50;
    // What it was told.
    std::vector<Animated> animated;
    std::vector<ObjTrigger> objTriggers;
    std::vector<Tile> stackUpdates;
    std::vector<ModelRequest> modelRequests;
    std::vector<Tile> activeTiles;
    std::vector<std::pair<int32_t, int32_t>> playerTriggers;
    std::vector<const SpotAnimEntity*> drawnSpotAnims;
    std::vector<const Projectile*> drawnProjectiles;
    std::vector<SlotKey> removedLocs;
    std::vector<Placed> placedLocs;
    std::vector<LocTrigger> locTriggers;
    std::vector<Icon> icons;
};

// Heights that tell the test which point was asked for.
inline int32_t GroundHeightAt(int32_t fineX, int32_t fineZ, int32_t level)
{
    return -(fineX / 8 + fineZ / 16 + level * 1000);
}
inline int32_t TileHeightAt(int32_t level, int32_t x, int32_t z)
{
    return -(x * 11 + z * 7 + level * 1000);
}

class RecordingScene final : public SceneService {
public:
    explicit RecordingScene(ZoneLog& log) : m_log(log) {}
    int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t level) override
    {
        return GroundHeightAt(fineX, fineZ, level);
    }
    void SetGroundObjStack(int32_t level, int32_t x, int32_t z, int32_t, const vmk::shared_ptr<GroundObject>&,
                           uint64_t, const vmk::shared_ptr<GroundObject>&, const vmk::shared_ptr<GroundObject>&,
                           const GroundObjHighlight*) override
    {
        m_log.stackUpdates.emplace_back(level, x, z);
    }
    void RemoveGroundObjStack(int32_t level, int32_t x, int32_t z) override
    {
        m_log.stackUpdates.emplace_back(level, x, z);
    }
    bool GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer, LocSlot& slot) override
    {
        const auto it = m_log.locs.find({level, x, z, layer});
        if (it == m_log.locs.end()) {
            return false;
        }
        slot = it->second;
        return true;
    }
    void AnimateLoc(int32_t, int32_t x, int32_t z, int32_t layer, int32_t part, int32_t locId, int32_t shape,
                    int32_t rotation, int32_t seqId) override
    {
        m_log.animated.push_back({x, z, layer, part, locId, shape, rotation, seqId});
    }
    int32_t GetTileHeight(int32_t level, int32_t x, int32_t z) override { return TileHeightAt(level, x, z); }
    vmk::shared_ptr<tidemark::ModelLit> GetLocModel(int32_t locId, int32_t shape, int32_t rotation, int32_t level,
                                                    int32_t fineX, int32_t height, int32_t fineZ) override
    {
        m_log.modelRequests.push_back({locId, shape, rotation, level, fineX, height, fineZ});
        return m_log.locModels ? tidemark::ModelLit::Create() : nullptr;
    }
    int32_t GetEffectAnimSeqId(int32_t effectId) override
    {
        const auto it = m_log.effectSeqs.find(effectId);
        return it != m_log.effectSeqs.end() ? it->second : -1;
    }
    void RunGroundObjTrigger(int32_t trigger, int32_t level, int32_t absoluteX, int32_t absoluteZ,
                             const vmk::shared_ptr<GroundObject>& object, int32_t category, int32_t budget) override
    {
        m_log.objTriggers.push_back({trigger, level, absoluteX, absoluteZ, object->m_id, category, budget});
    }
    void SetActiveTile(int32_t level, int32_t absoluteX, int32_t absoluteZ) override
    {
        m_log.activeTiles.emplace_back(level, absoluteX, absoluteZ);
    }
    void AddSpotAnimToScene(const vmk::shared_ptr<SpotAnimEntity>& pSpotAnim) override
    {
        m_log.drawnSpotAnims.push_back(pSpotAnim.get());
    }
    void AddProjectileToScene(const vmk::shared_ptr<Projectile>& pProjectile) override
    {
        m_log.drawnProjectiles.push_back(pProjectile.get());
    }
    bool AreLocModelsReady(int32_t locId, int32_t) override { return m_log.unreadyLocs.count(locId) == 0; }
    int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) override
    {
        const auto it = m_log.tileFlags.find({level, x, z});
        return it != m_log.tileFlags.end() ? it->second : 0;
    }
    void RemoveLoc(int32_t level, int32_t x, int32_t z, int32_t layer) override
    {
        m_log.removedLocs.emplace_back(level, x, z, layer);
        m_log.locs.erase({level, x, z, layer});
    }
    // Places as the map build does: into the slot of the shape's layer, its
    // blocking into the collision map.
    bool PlaceLoc(int32_t level, int32_t renderLevel, int32_t x, int32_t z, int32_t locId, int32_t rotation,
                  int32_t shape, CollisionMap& collision, LocInfo& placed) override
    {
        const int32_t layer = tidemark::LocShape::GetLayer(shape);
        m_log.placedLocs.push_back({{level, x, z, layer}, renderLevel, locId, rotation, shape});
        m_log.locs[{level, x, z, layer}] = LocSlot{locId, rotation, shape};
        const vmk::shared_ptr<tidemark::LocType> pType = tidemark::LocType::Get(locId);
        const bool turned = (rotation & 1) != 0;
        if (layer == 2 && pType->blockWalk != 0) {
            collision.AddLoc(x, z, turned ? pType->sizeZ : pType->sizeX, turned ? pType->sizeX : pType->sizeZ,
                             pType->blockRange);
        } else if (layer == 0 && pType->blockWalk != 0) {
            collision.AddWall(x, z, shape, rotation, pType->blockRange);
        } else if (layer == 3 && pType->blockWalk == 1) {
            collision.AddFloorDecor(x, z);
        }
        placed = LocInfo{level, x, z, layer, pType};
        return true;
    }
    void RunLocTrigger(int32_t trigger, const LocInfo& loc, int32_t budget) override
    {
        EXPECT_EQ(budget, EntityService::TRIGGER_BUDGET);
        m_log.locTriggers.push_back(
            {trigger, loc.m_pType->id, loc.m_pType->category, {loc.m_level, loc.m_x, loc.m_z, loc.m_layer}});
    }
    void AddMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t element) override
    {
        m_log.icons.push_back({true, level, x, z, element});
    }
    void RemoveMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t element) override
    {
        m_log.icons.push_back({false, level, x, z, element});
    }

private:
    ZoneLog& m_log;
};

class GameOptions final : public OptionStoreService {
public:
    explicit GameOptions(ZoneLog& log) : m_log(log) {}
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        return name == "AmbientVolume" ? m_log.ambientVolume : defaultValue;
    }

private:
    ZoneLog& m_log;
};

class RecordingPlayerTriggers final : public EntityService {
public:
    explicit RecordingPlayerTriggers(ZoneLog& log) : m_log(log) {}
    void RunPlayerTrigger(int32_t trigger, int32_t playerIndex, int32_t budget) override
    {
        EXPECT_EQ(budget, TRIGGER_BUDGET);
        m_log.playerTriggers.emplace_back(trigger, playerIndex);
    }

private:
    ZoneLog& m_log;
};

// The records of a test, served once every one is added.
class ZoneRecords {
public:
    ZoneRecords& Seq(int32_t id, const testcontent::SeqFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::SEQ, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    ZoneRecords& Obj(int32_t id, const testcontent::ObjFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::OBJ, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    ZoneRecords& Loc(int32_t id, const testcontent::LocFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::LOC, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    void Serve()
    {
        const auto archive = m_config.OpenLoaded();
        tidemark::SeqType::SetProvider(archive, nullptr, nullptr);
        tidemark::ObjType::SetProvider(archive, nullptr, false, nullptr);
        tidemark::LocType::SetProvider(archive, nullptr, false);
    }
    static void Drop()
    {
        tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
        tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
        tidemark::LocType::SetProvider(nullptr, nullptr, false);
    }

private:
    testcontent::ConfigArchive m_config;
};

inline std::vector<std::string> g_zoneWarnings;

// A client in the game state with the recording doubles; the test adds
// its records before Start.
class ZoneFixture : public testing::Test {
protected:
    static constexpr int32_t LOCAL_INDEX = 5;
    static constexpr int32_t BASE_X = 3200;
    static constexpr int32_t BASE_Z = 3100;
    static constexpr int32_t CYCLE = 1000;

    void SetUp() override
    {
        g_zoneWarnings.clear();
        m_previousSink = g_serverMessageWarnings.SetSink([](const char* text) { g_zoneWarnings.emplace_back(text); });
    }
    void Start()
    {
        m_records.Serve();
        ClientServices services;
        if (m_recordingScene) {
            services.m_pScene = vmk::make_unique<RecordingScene>(m_log);
        }
        services.m_pAudio = vmk::make_unique<AudioService>();
        services.m_pGameOptions = vmk::make_unique<GameOptions>(m_log);
        services.m_pEntities = vmk::make_unique<RecordingPlayerTriggers>(m_log);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        Client& client = *m_pClient;
        client.SetState(Client::CLIENT_STATE_GAME);
        client.SetCycle(CYCLE);
        client.GetBuildArea().SetMapBase(BASE_X, BASE_Z);
        client.GetEntities().SetLocalPlayer(vmk::make_shared<Player>());
        client.GetLocalPlayer()->m_index = LOCAL_INDEX;
        client.GetEntities().SetLocalPlayerIndex(LOCAL_INDEX);
        client.GetEntities().SetPlayer(LOCAL_INDEX, client.GetLocalPlayer());
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        ZoneRecords::Drop();
        g_serverMessageWarnings.SetSink(m_previousSink);
    }

    // Applies a message as the dispatcher hands it on.
    void Apply(int kind, const test::PeerZoneBytes& bytes)
    {
        tidemark::ServerMessage message;
        message.m_kind = kind;
        message.p = tidemark::CheckedPacket(bytes.data(), bytes.size());
        EXPECT_TRUE(m_pClient->ApplyServerMessage(message));
    }
    void ApplyZone(const test::PeerZoneMessage& message) { Apply(test::PeerZoneKind(message.number), message.payload); }
    void SetBase(uint8_t zoneX, uint8_t zoneZ) { Apply(test::PEER_KIND_SET_ZONE_BASE, test::PeerSetZoneBase(zoneX, zoneZ)); }

    Client& C() { return *m_pClient; }

    // The client's sound-effect queue, oldest first.
    struct Sound {
        int32_t id, loops, delay;
        uint32_t position;
        bool operator==(const Sound&) const = default;
    };
    std::vector<Sound> Sounds()
    {
        std::vector<Sound> sounds;
        const SoundEffectQueue& queue = C().GetSound().GetSoundEffects();
        for (int32_t i = 0; i < queue.m_count; ++i) {
            sounds.push_back({queue.m_ids[i], queue.m_loops[i], queue.m_delays[i], queue.m_positions[i]});
        }
        return sounds;
    }

    ZoneLog m_log;
    // False: the client keeps its own scene over its World.
    bool m_recordingScene = true;
    ZoneRecords m_records;
    std::unique_ptr<Client> m_pClient;
    WarningChannel::Sink m_previousSink = nullptr;
};

} // namespace zun::zonetest
