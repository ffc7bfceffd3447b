#pragma once
// What the entity tests share: a recording entity seam and the records
// (NPCs, sequences, hit marks, head bars, objects) served from a
// configuration archive in memory.

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/IDKType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/entities/EntityService.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/ModelWriter.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zun::entitytest {

struct EntityLog {
    struct Trigger {
        int32_t trigger = 0;
        int32_t index = 0;
        int32_t typeId = 0;
        int32_t category = 0;
        int32_t budget = 0;
        bool operator==(const Trigger&) const = default;
    };
    std::vector<Trigger> triggers;
    std::vector<int32_t> removedOverlays;
    // What FindRoute answers, and what it was asked.
    EntityService::Route route;
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> routeRequests;
    std::map<int32_t, std::vector<std::string>> clanMembers;
    // Sounds of animation frames: (frame, keyed by frame number).
    std::vector<std::pair<int32_t, bool>> sequenceSounds;
};

class RecordingEntities final : public EntityService {
public:
    explicit RecordingEntities(EntityLog& log) : m_log(log) {}
    void RunNpcTrigger(int32_t trigger, int32_t npcIndex, int32_t typeId, int32_t category, int32_t budget) override
    {
        m_log.triggers.push_back({trigger, npcIndex, typeId, category, budget});
    }
    void RunPlayerTrigger(int32_t trigger, int32_t playerIndex, int32_t budget) override
    {
        m_log.triggers.push_back({trigger, playerIndex, -1, -1, budget});
    }
    void RemoveEntityOverlay(int32_t overlayId) override { m_log.removedOverlays.push_back(overlayId); }
    void QueueSequenceSound(const tidemark::SeqType&, int32_t frame, int32_t, int32_t) override
    {
        m_log.sequenceSounds.emplace_back(frame, false);
    }
    void QueueSequenceSoundByFrame(const tidemark::SeqType&, int32_t frame, int32_t, int32_t) override
    {
        m_log.sequenceSounds.emplace_back(frame, true);
    }
    void FindRoute(int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ, int32_t size, int32_t level,
                   Route& route) override
    {
        m_log.routeRequests.emplace_back(fromX, fromZ, toX, toZ, size, level);
        route = m_log.route;
    }
    bool IsClanChannelMember(int32_t channel, std::string_view name) override
    {
        for (const std::string& member : m_log.clanMembers[channel]) {
            if (member == name) {
                return true;
            }
        }
        return false;
    }

private:
    EntityLog& m_log;
};

// The records of a test, served once every one is added.
class EntityRecords {
public:
    EntityRecords& Npc(int32_t id, const testcontent::NpcFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::NPC, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    EntityRecords& Seq(int32_t id, const testcontent::SeqFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::SEQ, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    EntityRecords& Hitmark(int32_t id, const testcontent::HitmarkFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::HITMARK, id, testcontent::RecordOf(fields));
        return *this;
    }
    EntityRecords& Headbar(int32_t id, const testcontent::HeadbarFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::HEADBAR, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    EntityRecords& Obj(int32_t id, const testcontent::ObjFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::OBJ, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    EntityRecords& Idk(int32_t id, const testcontent::ClientIdkFields& fields)
    {
        m_config.Add(tidemark::ConfigGroups::IDK, id, testcontent::ConfigRecord(fields));
        return *this;
    }
    // A model file, served from a models archive beside the records.
    EntityRecords& Model(int32_t id, const testcontent::ModelDesc& desc)
    {
        m_models.AddFile(id, 0, testcontent::WriteModel(desc, testcontent::ModelFileFormat::BASIC));
        return *this;
    }
    // A skeletal animation file (id: group << 16 | file of the frames
    // archive) and the base it names (group `baseId`, file 0 of the bases
    // archive), served to the sequences.
    EntityRecords& SkeletalAnimation(int32_t id, const testcontent::Bytes& anim, int32_t baseId,
                                     const testcontent::Bytes& base)
    {
        m_frames.AddFile(id >> 16, id & 0xFFFF, anim);
        m_bases.AddFile(baseId, 0, base);
        return *this;
    }
    // Every type reads from the archive from now on; the NPC types build
    // their models from the models archive, loaded whole, when there is one.
    void Serve()
    {
        testcontent::MemoryLoader& loader = m_config.Loader();
        const auto add = [&](int32_t index, testcontent::ArchiveBuilder& builder) {
            vmk::shared_ptr<tidemark::Xr4>* pArchive = nullptr;
            if (!builder.Groups().empty()) {
                loader.AddArchive(index, builder);
                int32_t error = 0;
                pArchive = loader.OpenArchive(index, false, false, false, &error);
            }
            return pArchive;
        };
        vmk::shared_ptr<tidemark::Xr4>* pModels = add(MODELS_ARCHIVE, m_models);
        vmk::shared_ptr<tidemark::Xr4>* pFrames = add(FRAMES_ARCHIVE, m_frames);
        vmk::shared_ptr<tidemark::Xr4>* pBases = add(BASES_ARCHIVE, m_bases);
        const auto archive = m_config.OpenLoaded();
        const auto loaded = [&](vmk::shared_ptr<tidemark::Xr4>* pArchive) {
            vmk::shared_ptr<tidemark::Xr4> opened;
            if (pArchive != nullptr && *pArchive) {
                for (int i = 0; i < 3 && !(*pArchive)->HasIndex(); ++i) {
                    loader.Update();
                }
                opened = *pArchive;
                opened->RequestAllGroups();
                loader.Update();
            }
            return opened;
        };
        const vmk::shared_ptr<tidemark::Xr4> models = loaded(pModels);
        const vmk::shared_ptr<tidemark::Xr4> frames = loaded(pFrames);
        const vmk::shared_ptr<tidemark::Xr4> bases = loaded(pBases);
        tidemark::NpcType::SetProvider(archive, models);
        tidemark::SeqType::SetProvider(archive, frames, bases);
        tidemark::HitmarkType::SetProvider(archive, nullptr, nullptr);
        tidemark::HeadbarType::SetProvider(archive, nullptr);
        tidemark::ObjType::SetProvider(archive, models, false, nullptr);
        tidemark::IDKType::SetProvider(archive, models);
    }
    // The record caches let go of the archive.
    static void Drop()
    {
        tidemark::NpcType::SetProvider(nullptr, nullptr);
        tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
        tidemark::HitmarkType::SetProvider(nullptr, nullptr, nullptr);
        tidemark::HeadbarType::SetProvider(nullptr, nullptr);
        tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
        tidemark::IDKType::SetProvider(nullptr, nullptr);
    }

private:
    static constexpr int32_t FRAMES_ARCHIVE = 0;
    static constexpr int32_t BASES_ARCHIVE = 1;
    static constexpr int32_t MODELS_ARCHIVE = 7;
    testcontent::ConfigArchive m_config;
    testcontent::ArchiveBuilder m_models;
    testcontent::ArchiveBuilder m_frames;
    testcontent::ArchiveBuilder m_bases;
};

} // namespace zun::entitytest
