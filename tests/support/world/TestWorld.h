#pragma once
// A small world for the client's end-to-end tests and for ./run.sh: the
// content archives 0 to 15 and 17 to 20 with the groups the loading stage
// opens and asks for, written with the test-content writers:
//
//   archive 2   every configuration group of the record store (one record
//               with its defaults each), the variable-type groups 47, 54,
//               and one var-bit with fields (VAR_BIT_ID);
//   archive 8   the six bitmap fonts by name, the title screen's sprites by
//               name, the eleven interface sprites the graphics defaults
//               list, and one texture picture;
//   archive 9   one texture definition (group 0, file 0);
//   archive 10  "titlewide.png" and the chat-text table "huffman";
//   archive 13  the six fonts' metrics by name;
//   archive 17  the graphics defaults (the only file of group 3);
//   archive 4   the synthesised sound the title song's patch plays;
//   archive 6   the title song, a stored song in the group named "title";
//   archive 15  the patch of program 0, every key playing sound 0 of
//               archive 4 in a loop;
//   archive 19  the world map's "details" group;
//   archive 5   the local world's map: 2 x 2 map squares (49..50, 49..50)
//               with terrain ("m"), locations ("l", enciphered with the
//               square's key) and environment ("e": a sky colour and a fog
//               distance); grass, a river with a bridge on level 1, trees
//               and a fence;
//   archive 7   small models of boxes: the old box and slab, a tree, a
//               bridge rail, a guard, a chicken, coins, a sword, a loaf,
//               and the players' head, torsos and legs (legs labelled for
//               the walk);
//   archive 1   one animation base: the two legs' labels, each moved
//               along z;
//   archive 0   one frame group: four walk frames and a standing frame;
//   archive 2   also: a grass underlay, water and plank overlays, the
//               tree, fence and bridge-rail locations, the NPCs, objects
//               and player variables the local world uses, the identity
//               kits of the players' bodies and the stand and walk
//               sequences;
//   archive 3   the root interface and its inventory tab;
//   archive 12  the client scripts that show the chat history in the
//               chat box;
//   the others  one small group each, so that every archive has an index
//               and something to fetch.
//
// The same content goes to the content-server peer (Serve) or into the
// on-disk cache files (WriteCacheFiles, see CacheFileWriter.h).

#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ContentBytes.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zun::testcontent {

class ContentServer;

class TestWorld {
public:
    // Archive 255 holds each archive's index as group `archive` and the
    // master index as group 255, as the content server keys them.
    static constexpr int32_t INDEX_ARCHIVE = 255;
    static constexpr int32_t MASTER_INDEX_GROUP = 255;
    static constexpr uint8_t INDEX_PROTOCOL = 6;

    // Group ids in the sprite archive.
    static constexpr int32_t FIRST_FONT_GROUP = 0;
    static constexpr int32_t FIRST_DEFAULTS_SPRITE_GROUP = 100;
    static constexpr int32_t TEXTURE_PICTURE_GROUP = 120;
    // The graphics defaults' minimap items and the outlines of the
    // minimap and compass components (sprite groups).
    static constexpr int32_t MINIMAP_COMPASS_ITEM = 1;
    static constexpr int32_t MINIMAP_MARKERS_ITEM = 6;
    static constexpr int32_t MINIMAP_DOTS_ITEM = 8;
    static constexpr int32_t MINIMAP_EDGE_ARROW_ITEM = 9;
    static constexpr int32_t MINIMAP_OUTLINE_GROUP = 121;
    static constexpr int32_t COMPASS_OUTLINE_GROUP = 122;
    static constexpr int32_t MINIMAP_SIZE = 146;
    static constexpr int32_t COMPASS_SIZE = 51;
    static constexpr int32_t GRAPHICS_DEFAULTS_VALUE = 0x5A4030;
    // A var-bit record in configuration group 14: bits 3 to 6 of player
    // variable 7.
    static constexpr int32_t VAR_BIT_ID = 1;
    static constexpr uint16_t VAR_BIT_BASE_VAR = 7;
    static constexpr uint8_t VAR_BIT_LOW_BIT = 3;
    static constexpr uint8_t VAR_BIT_HIGH_BIT = 6;
    // The music archive and the title song's group there.
    static constexpr int32_t MUSIC_ARCHIVE = 6;
    static constexpr int32_t TITLE_SONG_GROUP = 0;
    static constexpr const char* TITLE_SONG_NAME = "title";

    // The local world's map: squares 49..50 x 49..50, the region around
    // centre zone (400, 400) (base tile 3152, 3152).
    static constexpr int32_t FIRST_SQUARE = 49;
    static constexpr int32_t SQUARE_COUNT = 2;
    static constexpr uint16_t CENTRE_ZONE = 400;
    // Where the local player starts, level 0.
    static constexpr int32_t SPAWN_X = 3222;
    static constexpr int32_t SPAWN_Z = 3218;
    // The river runs along z over these x; the bridge crosses it on level 1
    // at these z.
    static constexpr int32_t RIVER_FIRST_X = 3228;
    static constexpr int32_t RIVER_LAST_X = 3230;
    static constexpr int32_t BRIDGE_FIRST_Z = 3218;
    static constexpr int32_t BRIDGE_LAST_Z = 3219;
    // Configuration records.
    static constexpr int32_t TREE_LOC = 1;
    static constexpr int32_t FENCE_LOC = 2;
    static constexpr int32_t RAIL_LOC = 3;
    static constexpr int32_t GUARD_NPC = 1;
    static constexpr int32_t CHICKEN_NPC = 2;
    static constexpr int32_t COINS_OBJ = 1;
    static constexpr int32_t SWORD_OBJ = 2;
    static constexpr int32_t BREAD_OBJ = 3;
    static constexpr int32_t BOX_MODEL = 0;
    static constexpr int32_t SLAB_MODEL = 1;
    static constexpr int32_t TREE_MODEL = 2;
    static constexpr int32_t RAIL_MODEL = 3;
    static constexpr int32_t GUARD_MODEL = 4;
    static constexpr int32_t CHICKEN_MODEL = 5;
    static constexpr int32_t COINS_MODEL = 6;
    static constexpr int32_t SWORD_MODEL = 7;
    static constexpr int32_t BREAD_MODEL = 8;
    static constexpr int32_t HEAD_MODEL = 9;
    static constexpr int32_t TORSO_MODEL = 10;
    static constexpr int32_t RED_TORSO_MODEL = 11;
    static constexpr int32_t LEGS_MODEL = 12;
    // The players' identity kits (configuration group 3), the appearance
    // slots they are worn in and the body parts they are for.
    static constexpr int32_t HEAD_KIT = 1;
    static constexpr int32_t TORSO_KIT = 2;
    static constexpr int32_t RED_TORSO_KIT = 3;
    static constexpr int32_t LEGS_KIT = 4;
    static constexpr int32_t HEAD_SLOT = 8;
    static constexpr int32_t TORSO_SLOT = 4;
    static constexpr int32_t LEGS_SLOT = 7;
    // Vertex labels of the left and right leg, which the walk moves.
    static constexpr uint8_t LEFT_LEG_LABEL = 1;
    static constexpr uint8_t RIGHT_LEG_LABEL = 2;
    // The walk's frames: frame group 0 (files 0-3 the walk, 4 standing) on
    // base 0; sequences 1 (standing) and 2 (walking, looped).
    static constexpr int32_t WALK_BASE = 0;
    static constexpr int32_t WALK_FRAME_GROUP = 0;
    static constexpr int32_t WALK_FRAMES = 4;
    static constexpr int32_t STAND_SEQ = 1;
    static constexpr int32_t WALK_SEQ = 2;
    // The map squares' environment: a pale sky and the fog distance.
    static constexpr uint8_t SKY_RED = 150;
    static constexpr uint8_t SKY_GREEN = 190;
    static constexpr uint8_t SKY_BLUE = 230;
    static constexpr uint8_t FOG_DISTANCE = 16;
    // Interfaces: the root (full canvas, with the world view, the chat box,
    // a logout button and a tab area) and the inventory tab it mounts.
    static constexpr int32_t ROOT_INTERFACE = 1;
    static constexpr int32_t INVENTORY_INTERFACE = 2;
    static constexpr int32_t ROOT_LOGOUT_COMPONENT = 3;
    static constexpr int32_t ROOT_TAB_COMPONENT = 4;
    // The chat box's text lines, the newest game message in the first (at
    // the bottom), filled by a client script whenever the chat history
    // changes: the chat box's load hook sets its chat hook.
    static constexpr int32_t ROOT_CHAT_COMPONENT = 1;
    static constexpr int32_t CHAT_LINE_FIRST_COMPONENT = 5;
    static constexpr int32_t CHAT_LINES = 4;
    static constexpr int32_t ROOT_MINIMAP_COMPONENT = 9;
    static constexpr int32_t ROOT_COMPASS_COMPONENT = 10;
    static constexpr int32_t CHAT_LOAD_SCRIPT = 1;
    static constexpr int32_t CHAT_LINES_SCRIPT = 2;
    static constexpr int32_t INVENTORY_COMPONENT = 0;
    static constexpr int32_t INVENTORY_ID = 93;
    // What the map holds at an absolute tile (as AddMap places it).
    static bool IsWater(int32_t x, int32_t z);
    static bool IsBridge(int32_t x, int32_t z);
    static bool HasTree(int32_t x, int32_t z);
    static bool HasFence(int32_t x, int32_t z);
    // The square's location key (never all zero).
    static std::array<uint32_t, 4> SquareKey(int32_t squareX, int32_t squareZ);

    static const std::vector<int32_t>& ArchiveIds();
    // The fonts 0 to 5 by name.
    static const std::vector<std::string>& FontNames();

    // The default world.
    TestWorld();

    ArchiveBuilder& Archive(int32_t id) { return m_archives[id]; }
    const std::map<int32_t, ArchiveBuilder>& Archives() const { return m_archives; }

    // Every container keyed (archive, group), with the indexes and the
    // master index under archive 255.
    std::map<std::pair<int32_t, int32_t>, Bytes> Containers() const;
    // Hands every container to the peer.
    void Serve(ContentServer& server) const;

private:
    void AddConfig();
    void AddSprites();
    void AddDataFiles();
    void AddMusic();
    void AddOthers();
    void AddMap();
    void AddModels();
    void AddBodies();
    void AddInterfaces();

    std::map<int32_t, ArchiveBuilder> m_archives;
};

} // namespace zun::testcontent
