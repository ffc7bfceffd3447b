#pragma once
// The configuration record of an object: anything that can lie on the
// ground, sit in an inventory or be worn. Configuration group 10, one file
// per object id, a cache of 64 records. Read by the interface drawer, the
// menus, the script machine, the object name search, the player appearance
// and the ground objects.
//
// Get decodes a record, then rewrites it before caching it:
// - the template pass, in this order, each when its template id is not -1:
//   the note (looks like its template, bears its link's name and value),
//   the discardable copy (its link's behaviour, "Discard" as fifth
//   inventory action, no value) and the marker (a worthless look-alike);
//   the template record is fetched before the link, both through Get, so
//   they are complete themselves;
// - the free-world rule: on a free world a members' object is renamed
//   "Members object" and loses its ground and all but its fifth inventory
//   action.
// Template and link chains come from content: an id met again while it is
// being built (a cycle), or a chain deeper than MAX_TEMPLATE_DEPTH records,
// gets a default record for that request, not cached, and a warning; the
// records around it are built and cached from it. One Get builds each
// template or link at most once, however many records of its chains name
// it, so its work follows the records it reaches (docs/config-objects.md).
//
// Records are shared and not changed after Get returns them, apart from
// labelScriptState, which the interface drawer caches on the record. Logic
// thread only.
//
// Opcodes (u16 payloads are stored as read, 0 to 65535):
//   1 u16 modelId         2 string name          4 u16 viewZoom
//   5 u16 viewAngleX      6 u16 viewAngleY       7 i16 viewOffsetX
//   8 i16 viewOffsetY     9 string label         11 stackable = 1
//   12 int32 cost         16 members             23 u16, byte: wornPrimary0, wornYOffset0
//   24 u16 wornSecondary0 25 u16, byte: wornPrimary1, wornYOffset1
//   26 u16 wornSecondary1
//   30-34 string: ground action opcode - 30 ("Hidden" in any case: empty)
//   35-39 string: inventory action opcode - 35
//   40 byte n, n (u16, u16): recolourFrom/To   41 the same: retextureFrom/To
//   42 signed byte defaultInventoryAction      65 listed
//   78, 79 u16 wornTertiary0/1   90-93 u16 headPrimary0, headPrimary1,
//   headSecondary0, headSecondary1             94 u16 groundScriptArg
//   95 u16 viewAngleZ     97 u16 noteLinkId      98 u16 noteTemplateId
//   100-109 u16 id, u16 threshold: count variant opcode - 100 (the first
//           makes both lists ten zeroed entries)
//   110-112 u16 scaleX/Y/Z  113 signed byte ambient  114 signed byte * 5 contrast
//   115 byte wearerGroup  139 u16 discardableLinkId  140 u16 discardableTemplateId
//   148 u16 markerLinkId  149 u16 markerTemplateId   249 parameter table
//   others read nothing

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class ModelLit;
class ModelUnlit;
class PixFont;
class Sprite32;

class ObjType {
public:
    static constexpr int32_t CONFIG_GROUP = ConfigGroups::OBJ;
    static constexpr uint32_t ACTION_COUNT = 5;
    static constexpr uint32_t COUNT_VARIANT_COUNT = 10;
    // Records under construction at once through the template pass: a note
    // and its template and link need two; the bound keeps a content chain
    // from exhausting the stack.
    static constexpr uint32_t MAX_TEMPLATE_DEPTH = 16;
    static constexpr uint32_t MODEL_CACHE_SIZE = 50;
    static constexpr uint32_t PICTURE_CACHE_SIZE = 200;
    static constexpr int32_t PICTURE_WIDTH = 36;
    static constexpr int32_t PICTURE_HEIGHT = 32;
    // Picture outline modes and text modes.
    static constexpr int32_t OUTLINE_BLACK = 1;
    static constexpr int32_t OUTLINE_BLACK_AND_WHITE = 2;
    static constexpr int32_t TEXT_COUNT = 1;
    static constexpr int32_t TEXT_LABEL = 2;

    using ActionList = vmk::static_vector<vmk::string, ACTION_COUNT>;
    // Most objects replace a few colours or none: four in place, more on
    // the heap.
    using ValueList = vmk::small_vector<uint16_t, 4>;
    using CountVariantList = vmk::static_vector<int32_t, COUNT_VARIANT_COUNT>;

    explicit ObjType(int32_t objectId);

    // The loading stage's setter: the configuration and model archives, the
    // members-world flag and the font of the picture counts. Records of an
    // earlier archive are dropped; the object count is group 10's file slots
    // (-1 without the group or the archive).
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models, bool membersWorld,
                            vmk::shared_ptr<PixFont> countFont);
    static int32_t GetCount();
    static const vmk::shared_ptr<Xr4>& GetModelArchive();
    static const vmk::shared_ptr<PixFont>& GetCountFont();
    // Never null; a missing id gives the defaults.
    static vmk::shared_ptr<ObjType> Get(int32_t id);
    // The same record by reference, valid until the next Get or GetRef of an
    // object: for the hot reads that keep nothing (a player's worn objects),
    // which skip the shared count's two atomic operations.
    static const ObjType& GetRef(int32_t id);

    // The world selection's flag; a change empties the object caches, since
    // cached records carry the free-world rule of the flag they were built
    // under. The same value again keeps them.
    static void SetMembersWorld(bool members);
    static bool IsMembersWorld();
    // Empties the record cache and the caches built from records.
    static void ClearCaches();
    // Records built since the provider was set (the cache's misses).
    static uint64_t GetBuiltCount();
    // Empties the cache of object pictures (the palette brightness changed).
    static void ClearPictureCache();

    // Models (ObjTypeModels.cpp). The record of the stack-count variant for
    // `count`, or the record itself: the last of the ten entries whose
    // threshold is set and not above the count wins; counts of 1 or less
    // have no variant.
    static vmk::shared_ptr<ObjType> GetCountVariant(const vmk::shared_ptr<ObjType>& record, int32_t count);
    // The id of that variant, or -1.
    int32_t GetCountVariantId(int32_t count) const;
    // The object's own model, scaled and recoloured; a new model each
    // call, null while its file has not arrived.
    vmk::shared_ptr<ModelUnlit> GetUnlitModel(int32_t count) const;
    // The same lit, with the pick flag, from a cache of 50 by the id of the
    // record whose model it is (emptied with the other object caches).
    vmk::shared_ptr<ModelLit> GetModel(int32_t count) const;
    // Worn and head models of a gender (0, or any other value for 1):
    // readiness asks for every named file; the builders merge what
    // arrived, null without a first model.
    bool AreWornModelsReady(int32_t gender) const;
    vmk::shared_ptr<ModelUnlit> GetWornModel(int32_t gender) const;
    bool AreHeadModelsReady(int32_t gender) const;
    vmk::shared_ptr<ModelUnlit> GetHeadModel(int32_t gender) const;

    // Pictures (ObjTypePicture.cpp): the object's model drawn in software
    // into a 36 x 32 sprite, with outlines, a shadow and a corner text
    // (TEXT_COUNT: FormatCount; TEXT_LABEL: `label`); cached (200) unless
    // `inner`. Null while the model or an inner picture cannot be made.
    static vmk::shared_ptr<Sprite32> GetPicture(int32_t id, int32_t count, int32_t outline, uint32_t shadowColour,
                                                int32_t textMode, bool inner, std::string_view label);
    // Empties the lit-model cache (ClearCaches does, with the rest).
    static void ClearModelCache();

    // The stack count's coloured text: yellow up to 99,999, thousands
    // ("K", white) below 10,000,000, millions ("M", green) from there.
    static vmk::string FormatCount(int32_t count);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);
    // The template pass and the free-world rule, after a complete decode.
    void PostDecode();

    static void ApplyNoteTemplate(ObjType& record, const ObjType& templateRecord, const ObjType& link);
    static void ApplyDiscardableTemplate(ObjType& record, const ObjType& templateRecord, const ObjType& link);
    static void ApplyMarkerTemplate(ObjType& record, const ObjType& templateRecord, const ObjType& link);
    // Applies the rule when the type's flag says free world and the record
    // is a members' object.
    static void ApplyFreeWorldRule(ObjType& record);

    // The action of `index` (0 is action 1); an index outside the list, which
    // may be shorter than five or empty, is an empty action.
    std::string_view GetGroundAction(int32_t index) const { return ActionAt(groundActions, index); }
    std::string_view GetInventoryAction(int32_t index) const { return ActionAt(inventoryActions, index); }
    // The default inventory action's index, or -1 for none.
    int32_t GetDefaultInvOpIndex() const;

    int32_t id;
    int32_t modelId = 0;
    vmk::string name;
    vmk::string label;
    int32_t labelScriptState = -1;
    ValueList recolourFrom;
    ValueList recolourTo;
    ValueList retextureFrom;
    ValueList retextureTo;
    int32_t viewZoom = 2000;
    int32_t viewAngleX = 0;
    int32_t viewAngleY = 0;
    int32_t viewAngleZ = 0;
    int32_t viewOffsetX = 0;
    int32_t viewOffsetY = 0;
    int32_t stackable = 0;
    int32_t cost = 1;
    bool members = false;
    ActionList groundActions;
    ActionList inventoryActions;
    int32_t wornPrimary0 = -1;
    int32_t wornSecondary0 = -1;
    int32_t wornYOffset0 = 0;
    int32_t wornPrimary1 = -1;
    int32_t wornSecondary1 = -1;
    int32_t wornYOffset1 = 0;
    int32_t wornTertiary0 = -1;
    int32_t wornTertiary1 = -1;
    int32_t headPrimary0 = -1;
    int32_t headSecondary0 = -1;
    int32_t headPrimary1 = -1;
    int32_t headSecondary1 = -1;
    int32_t groundScriptArg = -1;
    CountVariantList countVariantIds;
    CountVariantList countVariantThresholds;
    int32_t noteLinkId = -1;
    int32_t noteTemplateId = -1;
    int32_t scaleX = 128;
    int32_t scaleY = 128;
    int32_t scaleZ = 128;
    int32_t ambient = 0;
    int32_t contrast = 0;
    int32_t wearerGroup = 0;
    ParamTable params;
    bool listed = false;
    int32_t discardableLinkId = -1;
    int32_t discardableTemplateId = -1;
    int32_t markerLinkId = -1;
    int32_t markerTemplateId = -1;
    int32_t defaultInventoryAction = -2;

private:
    static std::string_view ActionAt(const ActionList& actions, int32_t index)
    {
        return index >= 0 && uint32_t(index) < actions.size() ? std::string_view(actions[uint32_t(index)])
                                                              : std::string_view();
    }
    void DecodeValuePairs(zun::CheckedPacket& packet, ValueList& from, ValueList& to);
};

} // namespace zun::tidemark
