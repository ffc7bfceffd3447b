#include "tests/support/world/TestWorld.h"

#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/MidiPatchWriter.h"
#include "tests/support/content/MidiSongWriter.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/SoundContentWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/content/TextureWriter.h"
#include "tests/support/contentserver/ContentServer.h"

namespace zun::testcontent {

namespace {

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
    AddOthers();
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
        {"sl_back", {}, 1},
        {"sl_flags", {}, 8},
        {"sl_arrows", {}, 4},
        {"sl_stars", {}, 2},
        {"sl_button", {}, 1},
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
    for (int32_t i = 0; i < 11; ++i) {
        const int32_t id = FIRST_DEFAULTS_SPRITE_GROUP + i;
        sprites.AddFile(id, 0, SmallSheet(i == 10 ? 16 : 4, 8, 8, uint8_t(id)));
        PutBigSmart(defaults, id);
    }
    defaults.push_back(0);
    m_archives[17].AddFile(3, 0, defaults);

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
