// Object records and customisation blocks from any bytes.
//
// Input: a byte n, then n object files (ids 0 to n - 1, at most 16), each a
// byte length and that many bytes; the rest is a customisation block whose
// first byte (mod 16) picks its object. The files go into a configuration
// archive, so that notes, copies and markers find their templates and
// links among them (cycles and chains included), and every id is got on a
// members and on a free world. The whole input is also decoded as one
// record on its own.
//
// Nothing may read outside the input, recurse without end or stop; the
// lists keep their shapes (at most five actions, parallel colour lists,
// none or ten count variants), the default action is an index of a present
// action or -1, and a customisation keeps its object's list lengths.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;

constexpr uint32_t MAX_FILES = 16;

using zun::fuzz::Check;

// `rulesApplied`: the record came from Get (templates and the free-world
// rule applied).
void CheckRecord(const ObjType& r, bool rulesApplied)
{
    Check(r.groundActions.size() <= ObjType::ACTION_COUNT);
    Check(r.inventoryActions.size() <= ObjType::ACTION_COUNT);
    Check(r.recolourFrom.size() == r.recolourTo.size());
    Check(r.retextureFrom.size() == r.retextureTo.size());
    Check(r.countVariantIds.size() == r.countVariantThresholds.size());
    Check(r.countVariantIds.empty() || r.countVariantIds.size() == ObjType::COUNT_VARIANT_COUNT);
    const int32_t action = r.GetDefaultInvOpIndex();
    Check(action == -1 || (action >= 0 && !r.GetInventoryAction(action).empty()));
    Check(r.GetGroundAction(-1).empty() && r.GetGroundAction(5).empty() && r.GetInventoryAction(200).empty());
    if (rulesApplied && !ObjType::IsMembersWorld() && r.members) {
        Check(r.groundActions.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigRecordLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    {
        ObjType record(1);
        CheckedPacket packet(pData, size);
        DecodeConfigRecord(record, packet);
        CheckRecord(record, false);
        Check(packet.GetPos() <= packet.GetSize());
    }

    size_t at = 0;
    const uint32_t files = size > 0 ? pData[at++] % (MAX_FILES + 1) : 0;
    // Stored containers: compressing them would cost more than their use.
    zun::testcontent::ConfigArchive archive;
    archive.SetCompression(zun::testcontent::Compression::STORED);
    // Group 10 is present even without files.
    archive.Add(ConfigGroups::OBJ, int32_t(MAX_FILES), {0});
    for (uint32_t id = 0; id < files && at < size; ++id) {
        const size_t declared = pData[at++];
        const size_t length = std::min<size_t>(declared, size - at);
        archive.Add(ConfigGroups::OBJ, int32_t(id), zun::testcontent::Bytes(pData + at, pData + at + length));
        at += length;
    }
    ObjType::SetProvider(archive.Open(), nullptr, true, nullptr);
    for (const bool membersWorld : {true, false}) {
        ObjType::SetMembersWorld(membersWorld);
        for (int32_t id = -1; id <= int32_t(MAX_FILES); ++id) {
            const vmk::shared_ptr<ObjType> record = ObjType::Get(id);
            Check(record != nullptr && record->id == id);
            CheckRecord(*record, true);
        }
    }
    if (at < size) {
        const int32_t objectId = pData[at] % MAX_FILES;
        CheckedPacket packet(pData + at + 1, size - at - 1);
        const vmk::shared_ptr<ObjTypeCustomisation> customisation = ObjTypeCustomisation::Read(objectId, packet);
        Check(packet.GetPos() <= packet.GetSize());
        if (customisation) {
            const vmk::shared_ptr<ObjType> object = ObjType::Get(objectId);
            Check(customisation->colours.size() == object->recolourTo.size());
            Check(customisation->textures.size() == object->retextureTo.size());
        } else {
            Check(packet.HasFailed());
        }
    }
    ObjType::SetProvider(nullptr, nullptr, false, nullptr);
    return 0;
}
