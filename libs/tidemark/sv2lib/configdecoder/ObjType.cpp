#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"

#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCount.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <functional>

namespace zun::tidemark {

namespace {

// The template and link records built so far by the template passes of
// one outermost Get, by id.
using ObjLookupRecords =
    boost::unordered_flat_map<int32_t, vmk::shared_ptr<ObjType>, boost::hash<int32_t>, std::equal_to<int32_t>,
                              vmk::allocator<std::pair<const int32_t, vmk::shared_ptr<ObjType>>>>;

// A lookup that took more records than this gives their table back when it
// ends, so that a rare pathological chain does not leave every later
// lookup to empty a large one.
constexpr size_t KEPT_LOOKUP_RECORDS = 64;

struct ObjTypeState {
    ConfigRecordCache<ObjType> records{ConfigGroups::OBJ, ConfigGroups::RECORD_CACHE_SIZE};
    vmk::shared_ptr<Xr4> models;
    vmk::shared_ptr<PixFont> countFont;
    int32_t count = -1;
    bool membersWorld = false;
    // The ids whose template pass is running, outermost first.
    vmk::static_vector<int32_t, ObjType::MAX_TEMPLATE_DEPTH> building;
    // Every template and link the running lookup has built: records that
    // many records of a chain name are built once per lookup, even when the
    // cache has dropped them since (a wide chain can outgrow the cache's
    // 64). One that was in the cache already is built at most once more,
    // should the cache drop it before the lookup ends.
    ObjLookupRecords lookupRecords;
};

ObjTypeState& ObjTypes()
{
    static ObjTypeState s_state;
    return s_state;
}

// Marks the record's template pass as running for as long as it lives.
class ObjBuildingScope {
public:
    explicit ObjBuildingScope(int32_t id) { ObjTypes().building.push_back(id); }
    ~ObjBuildingScope()
    {
        ObjTypeState& state = ObjTypes();
        state.building.pop_back();
        if (state.building.empty() && !state.lookupRecords.empty()) {
            if (state.lookupRecords.size() > KEPT_LOOKUP_RECORDS) {
                ObjLookupRecords().swap(state.lookupRecords);
            } else {
                state.lookupRecords.clear();
            }
        }
    }
    ObjBuildingScope(const ObjBuildingScope&) = delete;
    ObjBuildingScope& operator=(const ObjBuildingScope&) = delete;
};

// A template or link record for the pass of `ownerId`: the one this lookup
// built already, else through Get, unless the id is being built already (a
// cycle, so not cached either) or, not cached, it would have to be built
// deeper than the bound; then a default record that is not cached (nor
// kept for the lookup).
vmk::shared_ptr<ObjType> GetObjTemplateRecord(int32_t ownerId, int32_t id)
{
    ObjTypeState& state = ObjTypes();
    // An id whose pass is running is not in the table yet: records go in
    // once built.
    if (!state.lookupRecords.empty()) {
        if (const auto built = state.lookupRecords.find(id); built != state.lookupRecords.end()) {
            // Made the most recently used, as a Get would; the cache may
            // have dropped it, which only a chain wider than the cache
            // brings about.
            state.records.FindCached(id);
            return built->second;
        }
    }
    const auto& building = state.building;
    const bool cycle = std::find(building.begin(), building.end(), id) != building.end();
    if (!cycle && building.size() < ObjType::MAX_TEMPLATE_DEPTH) {
        // Kept when built here (a hit builds nothing): the usual template,
        // a cached one, costs no more than the Get.
        const uint64_t built = state.records.GetBuiltCount();
        vmk::shared_ptr<ObjType> record = ObjType::Get(id);
        if (state.records.GetBuiltCount() != built) {
            state.lookupRecords.emplace(id, record);
        }
        return record;
    }
    if (!cycle) {
        if (vmk::shared_ptr<ObjType> cached = state.records.FindCached(id)) {
            return cached;
        }
    }
    ReportObjTemplateChain(ownerId, id, cycle, ObjType::MAX_TEMPLATE_DEPTH);
    return vmk::make_shared<ObjType>(id);
}

void CopyObjView(ObjType& record, const ObjType& from)
{
    record.modelId = from.modelId;
    record.viewZoom = from.viewZoom;
    record.viewAngleX = from.viewAngleX;
    record.viewAngleY = from.viewAngleY;
    record.viewAngleZ = from.viewAngleZ;
    record.viewOffsetX = from.viewOffsetX;
    record.viewOffsetY = from.viewOffsetY;
}

void CopyObjColours(ObjType& record, const ObjType& from)
{
    record.recolourFrom = from.recolourFrom;
    record.recolourTo = from.recolourTo;
    record.retextureFrom = from.retextureFrom;
    record.retextureTo = from.retextureTo;
}

} // namespace

ObjType::ObjType(int32_t objectId) : id(objectId)
{
    groundActions.resize(ACTION_COUNT);
    groundActions[2] = OpTake;
    inventoryActions.resize(ACTION_COUNT);
    inventoryActions[4] = OpDrop;
}

void ObjType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models, bool membersWorld,
                          vmk::shared_ptr<PixFont> countFont)
{
    ObjTypeState& state = ObjTypes();
    state.count = config ? CountConfigRecords(*config, ConfigGroups::OBJ) : -1;
    state.records.SetProvider(std::move(config));
    ClearModelCache();
    ClearPictureCache();
    state.models = std::move(models);
    state.countFont = std::move(countFont);
    state.membersWorld = membersWorld;
}

int32_t ObjType::GetCount()
{
    return ObjTypes().count;
}

const vmk::shared_ptr<Xr4>& ObjType::GetModelArchive()
{
    return ObjTypes().models;
}

const vmk::shared_ptr<PixFont>& ObjType::GetCountFont()
{
    return ObjTypes().countFont;
}

vmk::shared_ptr<ObjType> ObjType::Get(int32_t id)
{
    return ObjTypes().records.Get(id);
}

const ObjType& ObjType::GetRef(int32_t id)
{
    return ObjTypes().records.GetRef(id);
}

void ObjType::SetMembersWorld(bool members)
{
    ObjTypeState& state = ObjTypes();
    if (members == state.membersWorld) {
        return;
    }
    ClearCaches();
    state.membersWorld = members;
}

bool ObjType::IsMembersWorld()
{
    return ObjTypes().membersWorld;
}

void ObjType::ClearCaches()
{
    ObjTypes().records.Clear();
    ClearModelCache();
    ClearPictureCache();
}

uint64_t ObjType::GetBuiltCount()
{
    return ObjTypes().records.GetBuiltCount();
}

void ObjType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        modelId = packet.GetUInt16();
        break;
    case 2:
        packet.GetString(name);
        break;
    case 4:
        viewZoom = packet.GetUInt16();
        break;
    case 5:
        viewAngleX = packet.GetUInt16();
        break;
    case 6:
        viewAngleY = packet.GetUInt16();
        break;
    case 7:
        viewOffsetX = packet.GetInt16();
        break;
    case 8:
        viewOffsetY = packet.GetInt16();
        break;
    case 9:
        packet.GetString(label);
        break;
    case 11:
        stackable = 1;
        break;
    case 12:
        cost = packet.GetInt32();
        break;
    case 16:
        members = true;
        break;
    case 23:
        wornPrimary0 = packet.GetUInt16();
        wornYOffset0 = packet.GetUInt8();
        break;
    case 24:
        wornSecondary0 = packet.GetUInt16();
        break;
    case 25:
        wornPrimary1 = packet.GetUInt16();
        wornYOffset1 = packet.GetUInt8();
        break;
    case 26:
        wornSecondary1 = packet.GetUInt16();
        break;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34: {
        // The decoder runs on a freshly built record, whose lists hold all
        // five entries.
        vmk::string& action = groundActions[opcode - 30u];
        packet.GetString(action);
        if (Cp1252EqualsIgnoreCase(action, OpHidden)) {
            action.clear();
        }
        break;
    }
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
        packet.GetString(inventoryActions[opcode - 35u]);
        break;
    case 40:
        DecodeValuePairs(packet, recolourFrom, recolourTo);
        break;
    case 41:
        DecodeValuePairs(packet, retextureFrom, retextureTo);
        break;
    case 42:
        defaultInventoryAction = packet.GetInt8();
        break;
    case 65:
        listed = true;
        break;
    case 78:
        wornTertiary0 = packet.GetUInt16();
        break;
    case 79:
        wornTertiary1 = packet.GetUInt16();
        break;
    case 90:
        headPrimary0 = packet.GetUInt16();
        break;
    case 91:
        headPrimary1 = packet.GetUInt16();
        break;
    case 92:
        headSecondary0 = packet.GetUInt16();
        break;
    case 93:
        headSecondary1 = packet.GetUInt16();
        break;
    case 94:
        groundScriptArg = packet.GetUInt16();
        break;
    case 95:
        viewAngleZ = packet.GetUInt16();
        break;
    case 97:
        noteLinkId = packet.GetUInt16();
        break;
    case 98:
        noteTemplateId = packet.GetUInt16();
        break;
    case 110:
        scaleX = packet.GetUInt16();
        break;
    case 111:
        scaleY = packet.GetUInt16();
        break;
    case 112:
        scaleZ = packet.GetUInt16();
        break;
    case 113:
        ambient = packet.GetInt8();
        break;
    case 114:
        contrast = packet.GetInt8() * 5;
        break;
    case 115:
        wearerGroup = packet.GetUInt8();
        break;
    case 139:
        discardableLinkId = packet.GetUInt16();
        break;
    case 140:
        discardableTemplateId = packet.GetUInt16();
        break;
    case 148:
        markerLinkId = packet.GetUInt16();
        break;
    case 149:
        markerTemplateId = packet.GetUInt16();
        break;
    case 249:
        DecodeParamTable(packet, params);
        break;
    default:
        if (opcode >= 100 && opcode < 100 + COUNT_VARIANT_COUNT) {
            if (countVariantIds.empty()) {
                countVariantIds.assign(COUNT_VARIANT_COUNT, 0);
                countVariantThresholds.assign(COUNT_VARIANT_COUNT, 0);
            }
            countVariantIds[opcode - 100u] = packet.GetUInt16();
            countVariantThresholds[opcode - 100u] = packet.GetUInt16();
        }
        break;
    }
}

// Both lists take the count (a byte, so at most 255 entries whatever the
// bytes hold), then the pairs.
void ObjType::DecodeValuePairs(zun::CheckedPacket& packet, ValueList& from, ValueList& to)
{
    const uint32_t count = packet.GetUInt8();
    from.resize(count);
    to.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        from[i] = packet.GetUInt16();
        to[i] = packet.GetUInt16();
    }
}

void ObjType::PostDecode()
{
    if (noteTemplateId != -1 || discardableTemplateId != -1 || markerTemplateId != -1) {
        const ObjBuildingScope scope(id);
        if (noteTemplateId != -1) {
            const vmk::shared_ptr<ObjType> templateRecord = GetObjTemplateRecord(id, noteTemplateId);
            const vmk::shared_ptr<ObjType> link = GetObjTemplateRecord(id, noteLinkId);
            ApplyNoteTemplate(*this, *templateRecord, *link);
        }
        if (discardableTemplateId != -1) {
            const vmk::shared_ptr<ObjType> templateRecord = GetObjTemplateRecord(id, discardableTemplateId);
            const vmk::shared_ptr<ObjType> link = GetObjTemplateRecord(id, discardableLinkId);
            ApplyDiscardableTemplate(*this, *templateRecord, *link);
        }
        if (markerTemplateId != -1) {
            const vmk::shared_ptr<ObjType> templateRecord = GetObjTemplateRecord(id, markerTemplateId);
            const vmk::shared_ptr<ObjType> link = GetObjTemplateRecord(id, markerLinkId);
            ApplyMarkerTemplate(*this, *templateRecord, *link);
        }
    }
    ApplyFreeWorldRule(*this);
}

void ObjType::ApplyNoteTemplate(ObjType& record, const ObjType& templateRecord, const ObjType& link)
{
    CopyObjView(record, templateRecord);
    CopyObjColours(record, templateRecord);
    record.name = link.name;
    record.members = link.members;
    record.cost = link.cost;
    record.label = link.label;
    record.stackable = 1;
}

void ObjType::ApplyDiscardableTemplate(ObjType& record, const ObjType& templateRecord, const ObjType& link)
{
    CopyObjView(record, templateRecord);
    CopyObjColours(record, link);
    record.name = link.name;
    record.members = link.members;
    record.stackable = link.stackable;
    record.label = link.label;
    record.wornPrimary0 = link.wornPrimary0;
    record.wornSecondary0 = link.wornSecondary0;
    record.wornTertiary0 = link.wornTertiary0;
    record.wornPrimary1 = link.wornPrimary1;
    record.wornSecondary1 = link.wornSecondary1;
    record.wornTertiary1 = link.wornTertiary1;
    record.headPrimary0 = link.headPrimary0;
    record.headSecondary0 = link.headSecondary0;
    record.headPrimary1 = link.headPrimary1;
    record.headSecondary1 = link.headSecondary1;
    record.wearerGroup = link.wearerGroup;
    record.groundActions = link.groundActions;
    record.inventoryActions.clear();
    const uint32_t kept = std::min<uint32_t>(uint32_t(link.inventoryActions.size()), ACTION_COUNT - 1);
    record.inventoryActions.assign(link.inventoryActions.begin(), link.inventoryActions.begin() + kept);
    record.inventoryActions.emplace_back(OpDiscard);
    record.cost = 0;
}

void ObjType::ApplyMarkerTemplate(ObjType& record, const ObjType& templateRecord, const ObjType& link)
{
    CopyObjView(record, templateRecord);
    CopyObjColours(record, templateRecord);
    record.stackable = templateRecord.stackable;
    record.name = link.name;
    record.label = link.label;
    record.cost = 0;
    record.members = false;
    record.listed = false;
}

void ObjType::ApplyFreeWorldRule(ObjType& record)
{
    if (ObjTypes().membersWorld || !record.members) {
        return;
    }
    record.name = MembersObjectName;
    record.listed = false;
    record.groundActions.clear();
    for (uint32_t i = 0; i < record.inventoryActions.size(); ++i) {
        if (i != 4) {
            record.inventoryActions[i].clear();
        }
    }
    record.defaultInventoryAction = -2;
    record.wearerGroup = 0;
}

int32_t ObjType::GetDefaultInvOpIndex() const
{
    if (defaultInventoryAction == -1 || inventoryActions.empty()) {
        return -1;
    }
    if (defaultInventoryAction >= 0) {
        // The byte allows up to 127; an index beyond the list is no action.
        return GetInventoryAction(defaultInventoryAction).empty() ? -1 : defaultInventoryAction;
    }
    return Cp1252EqualsIgnoreCase(GetInventoryAction(4), OpDrop) ? 4 : -1;
}

} // namespace zun::tidemark
