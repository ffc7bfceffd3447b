#pragma once
// What the entity targets share: a few NPC, sequence, hit mark, head bar
// and object records served from memory for the whole run (ids 0 to 3 of
// each; any other id reads as missing and keeps its defaults).

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"

namespace zun::fuzz {

inline void ServeEntityRecords()
{
    static testcontent::ConfigArchive* s_pConfig = [] {
        auto* pConfig = new testcontent::ConfigArchive;
        for (int32_t id = 0; id < 4; ++id) {
            testcontent::NpcFields npc;
            npc.size = static_cast<uint8_t>(1 + id);
            npc.turnSpeed = static_cast<uint16_t>(id * 16);
            pConfig->Add(tidemark::ConfigGroups::NPC, id, testcontent::ConfigRecord(npc));
            testcontent::SeqFields seq;
            seq.replayMode = static_cast<uint8_t>(id % 3);
            seq.priority = static_cast<uint8_t>(id);
            seq.standingMode = static_cast<uint8_t>(id & 1);
            pConfig->Add(tidemark::ConfigGroups::SEQ, id, testcontent::ConfigRecord(seq));
            testcontent::HitmarkFields hit;
            hit.value12 = static_cast<uint8_t>(id);
            hit.duration = static_cast<uint16_t>(10 * id);
            pConfig->Add(tidemark::ConfigGroups::HITMARK, id, testcontent::RecordOf(hit));
            testcontent::HeadbarFields bar;
            bar.sortOrder = static_cast<uint8_t>(3 - id);
            bar.replacePriority = static_cast<uint8_t>(id * 7);
            pConfig->Add(tidemark::ConfigGroups::HEADBAR, id, testcontent::ConfigRecord(bar));
            testcontent::ObjFields obj;
            obj.recolours = testcontent::ObjFields::ValuePairs{{1, 2}, {3, 4}};
            obj.wearerGroup = static_cast<uint8_t>(id);
            pConfig->Add(tidemark::ConfigGroups::OBJ, id, testcontent::ConfigRecord(obj));
        }
        const auto archive = pConfig->OpenLoaded();
        tidemark::NpcType::SetProvider(archive, nullptr);
        tidemark::SeqType::SetProvider(archive, nullptr, nullptr);
        tidemark::HitmarkType::SetProvider(archive, nullptr, nullptr);
        tidemark::HeadbarType::SetProvider(archive, nullptr);
        tidemark::ObjType::SetProvider(archive, nullptr, false, nullptr);
        return pConfig;
    }();
    (void)s_pConfig;
}

} // namespace zun::fuzz
