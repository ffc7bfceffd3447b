#include "tests/support/world/TestWorld.h"

#include "tests/support/content/AnimWriter.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MapFileWriter.h"
#include "tests/support/content/ModelWriter.h"
#include "tests/support/content/MidiPatchWriter.h"
#include "tests/support/content/MidiSongWriter.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/SoundContentWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/content/TextureWriter.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/script/ScriptAssembler.h"

#include <cstdlib>

namespace zun::testcontent {

namespace {

constexpr int32_t INTERFACE_ARCHIVE_ID = 3;
constexpr int32_t MAP_ARCHIVE_ID = 5;
constexpr int32_t MODEL_ARCHIVE_ID = 7;

// The groups of the configuration archive that the record store reads; each
// gets record 0 with its defaults (a lone 0 opcode).
constexpr int32_t CONFIG_GROUPS[] = {1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 19, 32, 33, 34, 35, 37, 47, 54};

// A sheet of `count` small sprites in a few colours, different per seed.
Bytes SmallSheet(uint32_t count, uint32_t width, uint32_t height, uint8_t seed)
{
    SheetLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = height;
    layout.palette = {0x102030u + seed, 0xC0A060u, 0x40B0E0u};
    for (uint32_t i = 0; i < count; ++i) {
        SheetSprite sprite;
        sprite.width = width;
        sprite.height = height;
        sprite.indexes.resize(size_t(width) * height);
        for (uint32_t p = 0; p < sprite.indexes.size(); ++p) {
            sprite.indexes[p] = uint8_t((p + i + seed) % 4);
        }
        layout.sprites.push_back(std::move(sprite));
    }
    return WriteSpriteSheet(layout);
}

// A sheet of one sprite drawn by `paint` (x, y) -> 0xRRGGBB, or 0 for a
// transparent pixel.
template <typename Paint>
Bytes PaintedSheet(uint32_t width, uint32_t height, Paint paint)
{
    std::vector<uint32_t> argb;
    argb.reserve(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            argb.push_back(paint(int32_t(x), int32_t(y)));
        }
    }
    SheetLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = height;
    layout.sprites.push_back(SpriteFromArgb(layout.palette, width, height, argb, false));
    return WriteSpriteSheet(layout);
}

// A sheet of `size` x `size` square dots, one per colour.
Bytes DotSheet(uint32_t size, const std::vector<uint32_t>& colours)
{
    SheetLayout layout;
    layout.fullWidth = size;
    layout.fullHeight = size;
    for (uint32_t colour : colours) {
        std::vector<uint32_t> argb(size_t(size) * size, colour);
        layout.sprites.push_back(SpriteFromArgb(layout.palette, size, size, argb, false));
    }
    return WriteSpriteSheet(layout);
}

// Whether (x, y) lies in the disc that fills a `size` square: every row
// of the square has some of it.
bool InDisc(int32_t size, int32_t x, int32_t y)
{
    const int32_t dx = 2 * x - (size - 1);
    const int32_t dy = 2 * y - (size - 1);
    return dx * dx + dy * dy <= (size + 1) * (size + 1);
}

void PutBigSmart(Bytes& bytes, int32_t value)
{
    if (value >= 0 && value < 32767) {
        bytes.push_back(uint8_t(value >> 8));
        bytes.push_back(uint8_t(value));
        return;
    }
    const uint32_t bits = uint32_t(value) | 0x80000000u;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(bits >> shift));
    }
}

} // namespace

const std::vector<int32_t>& TestWorld::ArchiveIds()
{
    static const std::vector<int32_t> s_ids = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20};
    return s_ids;
}

const std::vector<std::string>& TestWorld::FontNames()
{
    static const std::vector<std::string> s_names = {"p11_full",
                                                     "p12_full",
                                                     "b12_full",
                                                     "verdana_11pt_regular",
                                                     "verdana_13pt_regular",
                                                     "verdana_15pt_regular"};
    return s_names;
}

TestWorld::TestWorld()
{
    for (int32_t id : ArchiveIds()) {
        m_archives[id];
    }
    AddConfig();
    AddSprites();
    AddDataFiles();
    AddMusic();
    AddMap();
    AddModels();
    AddBodies();
    AddInterfaces();
    AddOthers();
}

std::array<uint32_t, 4> TestWorld::SquareKey(int32_t squareX, int32_t squareZ)
{
    const uint32_t square = uint32_t(squareX) << 8 | uint32_t(squareZ);
    return {0x51A7E000u | square, 0x0B1D6E00u + square, 0x7E44A000u ^ square, 0x2C0FFEE0u + square};
}

bool TestWorld::IsWater(int32_t x, int32_t /*z*/)
{
    return x >= RIVER_FIRST_X && x <= RIVER_LAST_X;
}

bool TestWorld::IsBridge(int32_t x, int32_t z)
{
    return x >= RIVER_FIRST_X - 1 && x <= RIVER_LAST_X + 1 && z >= BRIDGE_FIRST_Z && z <= BRIDGE_LAST_Z;
}

bool TestWorld::HasTree(int32_t x, int32_t z)
{
    const bool nearSpawn = std::abs(x - SPAWN_X) < 6 && std::abs(z - SPAWN_Z) < 6;
    const bool nearRiver = x >= RIVER_FIRST_X - 2 && x <= RIVER_LAST_X + 2;
    return !nearSpawn && !nearRiver && (x * 7 + z * 13) % 23 == 0;
}

bool TestWorld::HasFence(int32_t x, int32_t z)
{
    return z == SPAWN_Z - 6 && std::abs(x - SPAWN_X) < 4;
}

void TestWorld::AddMap()
{
    ArchiveBuilder& config = m_archives[2];
    // Floors: grass under everything, water and planks over it.
    config.AddFile(1, 0, ConfigRecord(FloorUnderlayFields{0x4C8A2Cu}));
    FloorOverlayFields water;
    water.colour = 0x2850B8u;
    config.AddFile(4, 0, ConfigRecord(water));
    FloorOverlayFields planks;
    planks.colour = 0x8A6238u;
    config.AddFile(4, 1, ConfigRecord(planks));

    // Locations: a tree (a box), a fence panel (a wall) and a bridge rail.
    LocFields tree;
    tree.models = std::vector<uint16_t>{uint16_t(TREE_MODEL)};
    tree.name = "Tree";
    tree.options[0] = "Chop down";
    config.AddFile(6, TREE_LOC, ConfigRecord(tree));
    LocFields fence;
    fence.modelsWithShapes = std::vector<std::pair<uint16_t, uint8_t>>{{uint16_t(SLAB_MODEL), 0}};
    fence.name = "Fence";
    config.AddFile(6, FENCE_LOC, ConfigRecord(fence));
    LocFields rail;
    rail.modelsWithShapes = std::vector<std::pair<uint16_t, uint8_t>>{{uint16_t(RAIL_MODEL), 0}};
    rail.name = "Bridge rail";
    config.AddFile(6, RAIL_LOC, ConfigRecord(rail));

    // The NPCs that wander and the objects of the inventory and the ground.
    NpcFields guard;
    guard.models = std::vector<uint16_t>{uint16_t(GUARD_MODEL)};
    guard.name = "Guard";
    guard.readyAnim = uint16_t(STAND_SEQ);
    guard.walkAnim = uint16_t(WALK_SEQ);
    guard.combatLevel = 21;
    guard.options[1] = "Attack";
    config.AddFile(9, GUARD_NPC, ConfigRecord(guard));
    NpcFields chicken;
    chicken.models = std::vector<uint16_t>{uint16_t(CHICKEN_MODEL)};
    chicken.name = "Chicken";
    chicken.readyAnim = uint16_t(STAND_SEQ);
    chicken.walkAnim = uint16_t(WALK_SEQ);
    chicken.combatLevel = 1;
    config.AddFile(9, CHICKEN_NPC, ConfigRecord(chicken));
    const struct {
        int32_t id;
        const char* name;
        bool stackable;
        int32_t cost;
        int32_t model;
    } objects[] = {{COINS_OBJ, "Coins", true, 1, COINS_MODEL},
                   {SWORD_OBJ, "Bronze sword", false, 26, SWORD_MODEL},
                   {BREAD_OBJ, "Bread", false, 12, BREAD_MODEL}};
    for (const auto& object : objects) {
        ObjFields fields;
        fields.modelId = uint16_t(object.model);
        fields.name = object.name;
        fields.viewZoom = 1200;
        fields.stackable = object.stackable;
        fields.cost = object.cost;
        fields.groundActions[2] = "Take";
        fields.inventoryActions[4] = "Drop";
        config.AddFile(10, object.id, ConfigRecord(fields));
    }

    ArchiveBuilder& map = m_archives[MAP_ARCHIVE_ID];
    int32_t group = 0;
    for (int32_t squareX = FIRST_SQUARE; squareX < FIRST_SQUARE + SQUARE_COUNT; ++squareX) {
        for (int32_t squareZ = FIRST_SQUARE; squareZ < FIRST_SQUARE + SQUARE_COUNT; ++squareZ) {
            const int32_t baseX = squareX * 64;
            const int32_t baseZ = squareZ * 64;
            TerrainWriter terrain;
            std::vector<LocPlacementFields> locs;
            for (int32_t x = 0; x < 64; ++x) {
                for (int32_t z = 0; z < 64; ++z) {
                    const int32_t tileX = baseX + x;
                    const int32_t tileZ = baseZ + z;
                    TerrainTile& ground = terrain.At(0, x, z);
                    ground.underlayId = 1;
                    if (IsWater(tileX, tileZ)) {
                        ground.overlayId = 1;
                    }
                    if (IsBridge(tileX, tileZ)) {
                        // The bridge's deck on level 1, flagged so that it is
                        // walked as the ground level over the water.
                        TerrainTile& deck = terrain.At(1, x, z);
                        deck.overlayId = 2;
                        deck.flags = 2;
                    }
                    if (HasTree(tileX, tileZ)) {
                        locs.push_back({TREE_LOC, 0, x, z, 10, 0});
                    }
                    if (HasFence(tileX, tileZ)) {
                        locs.push_back({FENCE_LOC, 0, x, z, 0, 1});
                    }
                    if ((tileZ == BRIDGE_FIRST_Z - 1 || tileZ == BRIDGE_LAST_Z + 1) && IsWater(tileX, tileZ)) {
                        locs.push_back({RAIL_LOC, 1, x, z, 0, tileZ < BRIDGE_FIRST_Z ? 1 : 3});
                    }
                }
            }
            const std::string name = std::to_string(squareX) + "_" + std::to_string(squareZ);
            map.AddFile(group, 0, terrain.Bytes());
            map.Group(group).name = "m" + name;
            ++group;
            map.AddFile(group, 0, LocDataBytes(locs));
            map.Group(group).name = "l" + name;
            map.Group(group).key = SquareKey(squareX, squareZ);
            ++group;
            EnvironmentFields environment;
            environment.red = SKY_RED;
            environment.green = SKY_GREEN;
            environment.blue = SKY_BLUE;
            environment.fog = FOG_DISTANCE;
            map.AddFile(group, 0, EnvironmentBytes(environment));
            map.Group(group).name = "e" + name;
            ++group;
        }
    }
}

namespace {

// Colours of the models (hue, saturation, lightness in 6, 3 and 7 bits).
constexpr uint16_t Hsl(uint16_t hue, uint16_t saturation, uint16_t lightness)
{
    return uint16_t(hue << 10 | saturation << 7 | lightness);
}

// Adds a box from (x0, y0, z0) to (x1, y1, z1) to the model, its vertices
// under `label` (y up is negative: y0 is the bottom).
void AddBox(ModelDesc& model, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1, uint16_t colour,
            uint8_t label = 0)
{
    const int32_t first = int32_t(model.vertices.size());
    for (int32_t corner = 0; corner < 8; ++corner) {
        model.vertices.emplace_back(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0, label);
    }
    const int32_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& face : faces) {
        model.faces.emplace_back(first + face[0], first + face[1], first + face[2], colour);
    }
}

ModelDesc BoxModel(int32_t half, int32_t height, uint16_t colour)
{
    ModelDesc model;
    AddBox(model, -half, half, 0, -height, -half, half, colour);
    return model;
}

// Two legs from the ground to `hip`, the left under the left leg's label
// and the right under the right's, for the walk to move.
void AddLegs(ModelDesc& model, int32_t gap, int32_t width, int32_t hip, int32_t depth, uint16_t colour)
{
    AddBox(model, gap, gap + width, 0, -hip, -depth, depth, colour, TestWorld::LEFT_LEG_LABEL);
    AddBox(model, -gap - width, -gap, 0, -hip, -depth, depth, colour, TestWorld::RIGHT_LEG_LABEL);
    model.vertexLabels = true;
}

constexpr uint16_t SKIN = Hsl(4, 3, 80);
constexpr uint16_t BARK = Hsl(8, 4, 30);
constexpr uint16_t LEAVES = Hsl(20, 5, 45);
constexpr uint16_t PALE_WOOD = Hsl(7, 3, 55);
constexpr uint16_t STEEL = Hsl(0, 0, 70);
constexpr uint16_t DARK_STEEL = Hsl(0, 0, 30);
constexpr uint16_t FEATHERS = Hsl(0, 0, 110);
constexpr uint16_t BEAK = Hsl(6, 7, 60);
constexpr uint16_t GOLD = Hsl(10, 7, 70);
constexpr uint16_t BLADE = Hsl(0, 0, 90);
constexpr uint16_t CRUST = Hsl(7, 5, 50);
constexpr uint16_t BLUE_SHIRT = Hsl(42, 5, 50);
constexpr uint16_t RED_SHIRT = Hsl(0, 6, 45);
constexpr uint16_t TROUSERS = Hsl(7, 3, 35);

} // namespace

void TestWorld::AddModels()
{
    ArchiveBuilder& models = m_archives[MODEL_ARCHIVE_ID];
    const auto add = [&models](int32_t id, const ModelDesc& model) {
        models.AddFile(id, 0, WriteModel(model, ModelFileFormat::BASIC));
    };
    // The old box of 128 x 128 x 128 units standing on the ground, and a
    // flat slab along a tile's west edge for the fence.
    add(BOX_MODEL, BoxModel(64, 128, 0x2A6B));
    ModelDesc slab = BoxModel(64, 48, 0x1C9A);
    for (ModelVertex& vertex : slab.vertices) {
        vertex.z = vertex.z > 0 ? -56 : -64;
    }
    add(SLAB_MODEL, slab);

    // A tree: a trunk under a wide crown.
    ModelDesc tree;
    AddBox(tree, -14, 14, 0, -150, -14, 14, BARK);
    AddBox(tree, -70, 70, -150, -330, -70, 70, LEAVES);
    add(TREE_MODEL, tree);
    // A bridge rail: two posts and a bar along the tile's west edge.
    ModelDesc rail;
    AddBox(rail, -64, -54, 0, -70, -60, -50, PALE_WOOD);
    AddBox(rail, 54, 64, 0, -70, -60, -50, PALE_WOOD);
    AddBox(rail, -64, 64, -56, -70, -62, -48, PALE_WOOD);
    add(RAIL_MODEL, rail);

    // A guard in steel with a helmet, and a chicken on thin legs.
    ModelDesc guard;
    AddLegs(guard, 4, 16, 70, 8, DARK_STEEL);
    AddBox(guard, -26, 26, -70, -145, -14, 14, STEEL);
    AddBox(guard, -14, 14, -145, -175, -14, 14, SKIN);
    AddBox(guard, -17, 17, -175, -190, -17, 17, STEEL);
    add(GUARD_MODEL, guard);
    ModelDesc chicken;
    AddLegs(chicken, 4, 4, 18, 3, BEAK);
    AddBox(chicken, -14, 14, -18, -48, -22, 18, FEATHERS);
    AddBox(chicken, -8, 8, -40, -62, 12, 28, FEATHERS);
    AddBox(chicken, -3, 3, -48, -54, 28, 36, BEAK);
    add(CHICKEN_MODEL, chicken);

    // The objects: a little pile of coins, a sword lying down, a loaf.
    ModelDesc coins;
    AddBox(coins, -16, 16, 0, -6, -16, 16, GOLD);
    AddBox(coins, -8, 12, -6, -12, -10, 10, GOLD);
    add(COINS_MODEL, coins);
    ModelDesc sword;
    AddBox(sword, -4, 4, 0, -4, -20, 70, BLADE);
    AddBox(sword, -14, 14, 0, -6, -26, -20, BARK);
    AddBox(sword, -3, 3, 0, -5, -50, -26, BARK);
    add(SWORD_MODEL, sword);
    ModelDesc bread;
    AddBox(bread, -14, 14, 0, -18, -26, 26, CRUST);
    add(BREAD_MODEL, bread);
}

void TestWorld::AddBodies()
{
    ArchiveBuilder& models = m_archives[MODEL_ARCHIVE_ID];
    const auto add = [&models](int32_t id, const ModelDesc& model) {
        models.AddFile(id, 0, WriteModel(model, ModelFileFormat::BASIC));
    };
    // The players' body parts, one model per kit: they merge into one body.
    ModelDesc head;
    AddBox(head, -14, 14, -140, -176, -14, 14, SKIN);
    add(HEAD_MODEL, head);
    ModelDesc torso;
    AddBox(torso, -24, 24, -70, -140, -12, 12, BLUE_SHIRT);
    add(TORSO_MODEL, torso);
    ModelDesc redTorso;
    AddBox(redTorso, -24, 24, -70, -140, -12, 12, RED_SHIRT);
    add(RED_TORSO_MODEL, redTorso);
    ModelDesc legs;
    AddLegs(legs, 3, 16, 70, 8, TROUSERS);
    add(LEGS_MODEL, legs);

    // Identity kits: body parts 0 (head), 2 (torso) and 5 (legs).
    ArchiveBuilder& config = m_archives[2];
    const struct {
        int32_t id;
        uint8_t bodyPart;
        int32_t model;
    } kits[] = {{HEAD_KIT, 0, HEAD_MODEL}, {TORSO_KIT, 2, TORSO_MODEL}, {RED_TORSO_KIT, 2, RED_TORSO_MODEL},
                {LEGS_KIT, 5, LEGS_MODEL}};
    for (const auto& kit : kits) {
        ClientIdkFields fields;
        fields.bodyPart = kit.bodyPart;
        fields.models = std::vector<uint16_t>{uint16_t(kit.model)};
        config.AddFile(3, kit.id, ConfigRecord(fields));
    }

    // The walk: one base moving each leg's label along z, four frames that
    // swing the legs forward and back in turn, and a standing frame.
    AnimBaseDesc base;
    base.types = {1, 1};
    base.labels = {{LEFT_LEG_LABEL}, {RIGHT_LEG_LABEL}};
    m_archives[1].AddFile(WALK_BASE, 0, WriteAnimBase(base));
    const int32_t swing[WALK_FRAMES] = {22, 0, -22, 0};
    ArchiveBuilder& frames = m_archives[0];
    for (int32_t frame = 0; frame < WALK_FRAMES; ++frame) {
        frames.AddFile(WALK_FRAME_GROUP, frame,
                       WriteAnimFrame(uint16_t(WALK_BASE), {{4, 0, 0, swing[frame]}, {4, 0, 0, -swing[frame]}}));
    }
    frames.AddFile(WALK_FRAME_GROUP, WALK_FRAMES, WriteAnimFrame(uint16_t(WALK_BASE), {{0}, {0}}));
    SeqFields stand;
    stand.frames = std::vector<SeqFields::Frame>{{30, uint16_t(WALK_FRAME_GROUP), uint16_t(WALK_FRAMES)}};
    config.AddFile(12, STAND_SEQ, ConfigRecord(stand));
    SeqFields walk;
    walk.frames.emplace();
    for (int32_t frame = 0; frame < WALK_FRAMES; ++frame) {
        walk.frames->push_back({8, uint16_t(WALK_FRAME_GROUP), uint16_t(frame)});
    }
    config.AddFile(12, WALK_SEQ, ConfigRecord(walk));
}

void TestWorld::AddInterfaces()
{
    ArchiveBuilder& interfaces = m_archives[INTERFACE_ARCHIVE_ID];
    // The root, every component at its top level: the world (content
    // type 1337) first, the chat box along the bottom, the side panel, a
    // logout button (content type 205) and the tab area on the right. A
    // pressed newer-format layer takes the press with the menu's entries
    // as they stand at that point of the walk, so no layer may lie over
    // the world or be walked before it: its "Walk here" would come too
    // late.
    IfNewerFields world;
    world.type = 0;
    world.contentType = 1337;
    world.width = 512;
    world.height = 334;
    interfaces.AddFile(ROOT_INTERFACE, 0, WriteIfNewer(world));
    IfNewerFields chat;
    chat.type = 3;
    chat.y = 338;
    chat.width = 512;
    chat.height = 165;
    chat.colour = 0x3A3226;
    chat.filled = 1;
    chat.hooks[0] = {CHAT_LOAD_SCRIPT};
    interfaces.AddFile(ROOT_INTERFACE, ROOT_CHAT_COMPONENT, WriteIfNewer(chat));
    IfNewerFields panel;
    panel.type = 3;
    panel.x = 516;
    panel.width = 249;
    panel.height = 503;
    panel.colour = 0x2E2A22;
    panel.filled = 1;
    interfaces.AddFile(ROOT_INTERFACE, 2, WriteIfNewer(panel));
    IfOlderFields logout;
    logout.type = 3;
    logout.buttonType = 1;
    logout.contentType = 205;
    logout.x = 600;
    logout.y = 470;
    logout.width = 120;
    logout.height = 28;
    logout.filled = 1;
    logout.colour = 0x6A2020;
    logout.buttonText = "Logout";
    interfaces.AddFile(ROOT_INTERFACE, ROOT_LOGOUT_COMPONENT, WriteIfOlder(logout));
    IfNewerFields tabs;
    tabs.type = 0;
    tabs.x = 548;
    tabs.y = 205;
    tabs.width = 190;
    tabs.height = 261;
    interfaces.AddFile(ROOT_INTERFACE, ROOT_TAB_COMPONENT, WriteIfNewer(tabs));

    // The minimap (content type 1338) and the compass (1339) at the top of
    // the side panel; each one's graphic gives its round outline.
    IfNewerFields minimap;
    minimap.type = 5;
    minimap.contentType = 1338;
    minimap.x = 580;
    minimap.y = 30;
    minimap.width = MINIMAP_SIZE;
    minimap.height = MINIMAP_SIZE;
    minimap.graphic = MINIMAP_OUTLINE_GROUP;
    interfaces.AddFile(ROOT_INTERFACE, ROOT_MINIMAP_COMPONENT, WriteIfNewer(minimap));
    IfNewerFields compass;
    compass.type = 5;
    compass.contentType = 1339;
    compass.x = 524;
    compass.y = 6;
    compass.width = COMPASS_SIZE;
    compass.height = COMPASS_SIZE;
    compass.graphic = COMPASS_OUTLINE_GROUP;
    interfaces.AddFile(ROOT_INTERFACE, ROOT_COMPASS_COMPONENT, WriteIfNewer(compass));

    for (int32_t line = 0; line < CHAT_LINES; ++line) {
        IfNewerFields text;
        text.type = 4;
        text.x = 8;
        text.y = int16_t(338 + 165 - 8 - 14 * (line + 1));
        text.width = 496;
        text.height = 14;
        text.font = uint16_t(FIRST_FONT_GROUP);
        text.colour = 0xE8E0C8;
        text.yAlignment = 1;
        interfaces.AddFile(ROOT_INTERFACE, CHAT_LINE_FIRST_COMPONENT + line, WriteIfNewer(text));
    }

    // The chat box's scripts: its load hook sets its chat hook, which
    // puts the newest game messages (type 0) into the lines.
    ArchiveBuilder& scripts = m_archives[testscript::ScriptArchive::ARCHIVE];
    scripts.AddFile(CHAT_LOAD_SCRIPT, 0,
                    testscript::AssembleBytes(".name chat_load\n"
                                              "push_int " + std::to_string(CHAT_LINES_SCRIPT) + "\n"
                                              "push_string \"\"\n"
                                              "push_int " + std::to_string(ROOT_INTERFACE << 16 | ROOT_CHAT_COMPONENT) +
                                              "\n"
                                              "2418\n" // the chat box's chat hook
                                              "return\n"));
    std::string lines = ".name chat_lines\n.locals 0 1\n";
    for (int32_t line = 0; line < CHAT_LINES; ++line) {
        // The message at (type 0, line): id, cycle, sender, channel,
        // text, listed; only the text is kept.
        lines += "push_int 0\npush_int " + std::to_string(line) + "\n5003\n";
        lines += "pop_int_discard\npop_string_local 0\npop_string_discard\npop_string_discard\n";
        lines += "pop_int_discard\npop_int_discard\n";
        lines += "push_string_local 0\npush_int " +
                 std::to_string(ROOT_INTERFACE << 16 | (CHAT_LINE_FIRST_COMPONENT + line)) + "\n2112\n";
    }
    lines += "return\n";
    scripts.AddFile(CHAT_LINES_SCRIPT, 0, testscript::AssembleBytes(lines));

    // The inventory tab: a 4 x 7 grid of slots.
    IfOlderFields inventory;
    inventory.type = 2;
    inventory.width = 4;
    inventory.height = 7;
    inventory.slotGapX = 10;
    inventory.slotGapY = 4;
    inventory.inventoryOptions[0] = "Use";
    interfaces.AddFile(INVENTORY_INTERFACE, INVENTORY_COMPONENT, WriteIfOlder(inventory));
}

void TestWorld::AddConfig()
{
    ArchiveBuilder& config = m_archives[2];
    for (int32_t group : CONFIG_GROUPS) {
        config.AddFile(group, 0, Bytes{0});
    }
    VarBitFields varBit;
    varBit.range = VarBitFields::Range{VAR_BIT_BASE_VAR, VAR_BIT_LOW_BIT, VAR_BIT_HIGH_BIT};
    config.AddFile(14, VAR_BIT_ID, ConfigRecord(varBit));
}

void TestWorld::AddSprites()
{
    ArchiveBuilder& sprites = m_archives[8];
    ArchiveBuilder& metrics = m_archives[13];
    int32_t group = FIRST_FONT_GROUP;
    for (const std::string& name : FontNames()) {
        sprites.AddFile(group, 0, TestFontSheet());
        sprites.Group(group).name = name;
        metrics.AddFile(group, 0, TestFontMetrics());
        metrics.Group(group).name = name;
        ++group;
    }

    // The title screen's sprites: groups by name whose file has the empty
    // name, or "group,file" for a named file inside a group.
    struct Named {
        const char* group;
        std::vector<const char*> files; // empty: one file with the empty name
        uint32_t count;
    };
    const Named title[] = {
        {"logo_etsv", {}, 1},
        {"logo_etsv_mode1", {}, 1},
        {"logo_etsv_mode2", {}, 1},
        {"titlebox", {}, 1},
        {"titlebutton", {}, 1},
        {"titlebutton_large", {}, 1},
        {"play_now_text", {}, 1},
        {"titlebutton_wide42", {"1"}, 1},
        {"runes", {}, 12},
        {"title_mute", {}, 4},
        {"options_radio_buttons", {"0", "2", "4", "6"}, 1},
        {"login_icons", {}, 4},
        {"volume_options_bobble_slider", {}, 1},
        {"sl_back", {}, 10},
        {"sl_flags", {}, 8},
        {"sl_arrows", {}, 4},
        {"sl_stars", {}, 2},
        {"sl_button", {}, 1},
        {"leftarrow", {}, 1},
        {"rightarrow", {}, 1},
    };
    group = 20;
    for (const Named& entry : title) {
        if (entry.files.empty()) {
            sprites.AddFile(group, 0, SmallSheet(entry.count, 16, 12, uint8_t(group)));
        } else {
            int32_t file = 0;
            for (const char* name : entry.files) {
                sprites.AddFile(group, file, SmallSheet(entry.count, 16, 12, uint8_t(group + file)), name);
                ++file;
            }
        }
        sprites.Group(group).name = entry.group;
        ++group;
    }

    // The interface sprites and sprite sets the graphics defaults list.
    Bytes defaults{1};
    defaults.push_back(uint8_t(GRAPHICS_DEFAULTS_VALUE >> 16));
    defaults.push_back(uint8_t(GRAPHICS_DEFAULTS_VALUE >> 8));
    defaults.push_back(uint8_t(GRAPHICS_DEFAULTS_VALUE));
    defaults.push_back(2);
    // The minimap's marks are drawn to be seen: the compass (item 1) a
    // dark disc with a red needle to the north and a white one to the
    // south, turned about its (25, 25); the map markers (6) a red
    // destination flag and a yellow hint marker; the map dots (8) 3 x 3
    // squares: pile red, NPC yellow, player white, friend green, team
    // blue, friends chat purple, clan channel orange; the edge arrow (9)
    // a yellow triangle. The other items are small patterned sheets.
    for (int32_t i = 0; i < 11; ++i) {
        const int32_t id = FIRST_DEFAULTS_SPRITE_GROUP + i;
        if (i == MINIMAP_COMPASS_ITEM) {
            sprites.AddFile(id, 0, PaintedSheet(COMPASS_SIZE, COMPASS_SIZE, [](int32_t x, int32_t y) -> uint32_t {
                const int32_t centre = COMPASS_SIZE / 2;
                if (!InDisc(COMPASS_SIZE, x, y)) {
                    return 0;
                }
                const int32_t across = std::abs(x - centre);
                if (y < centre && across <= (y - 4) / 5) {
                    return 0xD02020;
                }
                if (y > centre && across <= (COMPASS_SIZE - 5 - y) / 5) {
                    return 0xF0F0F0;
                }
                return InDisc(COMPASS_SIZE - 6, x - 3, y - 3) ? 0x202428 : 0x8C8070;
            }));
        } else if (i == MINIMAP_MARKERS_ITEM) {
            SheetLayout markers;
            markers.fullWidth = 9;
            markers.fullHeight = 11;
            for (uint32_t colour : {0xE02020u, 0xF0D020u}) {
                std::vector<uint32_t> argb(9 * 11, 0);
                for (int32_t y = 0; y < 11; ++y) {
                    argb[size_t(y) * 9 + 1] = 0x3A2A10; // the pole
                    for (int32_t x = 2; y < 6 && x < 9 - y / 2; ++x) {
                        argb[size_t(y) * 9 + size_t(x)] = colour;
                    }
                }
                markers.sprites.push_back(SpriteFromArgb(markers.palette, 9, 11, argb, false));
            }
            sprites.AddFile(id, 0, WriteSpriteSheet(markers));
        } else if (i == MINIMAP_DOTS_ITEM) {
            sprites.AddFile(id, 0,
                            DotSheet(3, {0xE02020, 0xF0E020, 0xFFFFFF, 0x20E020, 0x3070F0, 0xB050E0, 0xF09020}));
        } else if (i == MINIMAP_EDGE_ARROW_ITEM) {
            sprites.AddFile(id, 0, PaintedSheet(20, 20, [](int32_t x, int32_t y) -> uint32_t {
                return std::abs(2 * x - 19) <= y ? 0xF0D020u : 0u;
            }));
        } else {
            sprites.AddFile(id, 0, SmallSheet(i == 10 ? 16 : 4, 8, 8, uint8_t(id)));
        }
        PutBigSmart(defaults, id);
    }
    defaults.push_back(0);
    m_archives[17].AddFile(3, 0, defaults);

    // The outlines of the minimap and the compass: transparent where they
    // draw (a disc filling the square), opaque around it.
    const auto outline = [](int32_t size) {
        return PaintedSheet(uint32_t(size), uint32_t(size), [size](int32_t x, int32_t y) -> uint32_t {
            return InDisc(size, x, y) ? 0u : 0x2E2A22u;
        });
    };
    sprites.AddFile(MINIMAP_OUTLINE_GROUP, 0, outline(MINIMAP_SIZE));
    sprites.AddFile(COMPASS_OUTLINE_GROUP, 0, outline(COMPASS_SIZE));

    // One texture and its picture.
    sprites.AddFile(TEXTURE_PICTURE_GROUP, 0, SmallSheet(1, 32, 32, 7));
    TextureLayout texture;
    texture.averageColour = 0x1234;
    texture.spriteGroup = uint16_t(TEXTURE_PICTURE_GROUP);
    m_archives[9].AddFile(0, 0, WriteTextureDefinition(texture));
}

void TestWorld::AddDataFiles()
{
    ArchiveBuilder& data = m_archives[10];
    data.AddFile(0, 0, WriteRgbaPng(64, 32, PatternPixels(64, 32, 3)));
    data.Group(0).name = "titlewide.png";
    // The chat-text table: one code length per byte value; 8 bits each is
    // a complete code.
    data.AddFile(1, 0, Bytes(256, 8));
    data.Group(1).name = "huffman";

    ArchiveBuilder& worldMap = m_archives[19];
    worldMap.AddFile(0, 0, BytesOf("details"));
    worldMap.Group(0).name = "details";
}

void TestWorld::AddMusic()
{
    // Two seconds of middle C on channel 0 (program 0) at 120 beats a
    // minute, a song that loops.
    const std::vector<SongTrack> song = {{
        SongEvent::Channel(0, 0x90, 60, 100),
        SongEvent::Channel(1536, 0x80, 60, 0),
        SongEvent::End(0),
    }};
    m_archives[MUSIC_ARCHIVE].AddFile(TITLE_SONG_GROUP, 0, WriteStoredSong(song, 384), "");
    m_archives[MUSIC_ARCHIVE].Group(TITLE_SONG_GROUP).name = TITLE_SONG_NAME;

    // Program 0: one sample word for every key, synthesised sound 0 (word
    // 1 + 2 x id) with its loop, key 60 at the sound's own pitch.
    PatchDesc patch;
    patch.sampleWords = {3};
    patch.keyVolumes = {63};
    patch.sets.resize(1);
    patch.pitchHigh[0] = 60;
    patch.volume = 255;
    m_archives[15].AddFile(0, 0, WritePatch(patch));

    // Sound 0: a steady level for 200 ms, looping over all of it.
    FxToneDesc tone;
    tone.pitch.form = 1;
    tone.volume.form = 1;
    tone.volume.segments = {{65535, 50000}};
    tone.oscillators = {{100, 0, 0}};
    tone.duration = 200;
    FxDesc effect;
    effect.tones[0] = tone;
    effect.loopStart = 0;
    effect.loopEnd = 200;
    m_archives[4].AddFile(0, 0, WriteFx(effect));
}

void TestWorld::AddOthers()
{
    for (auto& [id, archive] : m_archives) {
        if (archive.Groups().empty()) {
            archive.AddFile(0, 0, SampleContent(64 + size_t(id)));
        }
    }
}

std::map<std::pair<int32_t, int32_t>, Bytes> TestWorld::Containers() const
{
    std::map<std::pair<int32_t, int32_t>, Bytes> containers;
    std::vector<MasterIndexEntry> master;
    for (const auto& [id, archive] : m_archives) {
        for (const auto& entry : archive.Groups()) {
            containers[{id, entry.first}] = archive.GroupContainer(entry.first);
        }
        Bytes index = archive.IndexContainer(INDEX_PROTOCOL);
        if (master.size() <= size_t(id)) {
            master.resize(size_t(id) + 1);
        }
        master[size_t(id)] = {Crc32Of(index), archive.Index(INDEX_PROTOCOL).version};
        containers[{INDEX_ARCHIVE, id}] = std::move(index);
    }
    containers[{INDEX_ARCHIVE, MASTER_INDEX_GROUP}] = WriteMasterIndex(master);
    return containers;
}

void TestWorld::Serve(ContentServer& server) const
{
    for (const auto& [key, container] : Containers()) {
        server.SetContainer(key.first, key.second, container);
    }
}

} // namespace zun::testcontent
