// Reads the input as a highlight file under one of the names the folder
// reader dispatches on (the first byte picks it), through the whole folder
// load and through the file reader alone. Reading never stops the program,
// every entry line reaches the reader with a channel 0-31, and the loaded
// tables stay inside their caps and the source map.
//
// One manager serves the run, emptied before each input: its per-square
// tables (three for each of the source map's 25,600 squares) took tens of
// milliseconds to build and free, most of an input's time. Loading only
// fills tables (channels and the scene's bounds are the host's to set), so
// an emptied manager is the state a fresh one loads into.

#include "projects/etclient/highlighting/HighlightHost.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using zun::FilePath;
using zun::HighlightManager;
using zun::fuzz::Check;

// A client with nothing in its scene.
class EmptyHost final : public zun::HighlightHost {
public:
    bool IsMapBuildRegionMode() const override { return false; }
    zun::game::Coord GetTemplateCoord(const zun::game::Coord& coord) const override { return coord; }
    zun::HighlightZoneSource GetZoneSource(int32_t, int32_t, int32_t) const override { return {}; }
    int32_t GetNpcCount() const override { return 0; }
    vmk::shared_ptr<zun::NPC> GetNpcAt(int32_t) const override { return nullptr; }
    zun::NPC* GetNpc(uint32_t) const override { return nullptr; }
    std::span<const vmk::shared_ptr<zun::NPC>> GetNpcSlots() const override { return {}; }
    zun::Player* GetPlayer(uint32_t) const override { return nullptr; }
    zun::GroundObjList& GetGroundObjList(int32_t, int32_t, int32_t) override
    {
        m_pile.clear();
        return m_pile;
    }
    void UpdateGroundObjStack(int32_t, int32_t) override {}
    zun::tidemark::World* GetWorld() override { return nullptr; }
    int32_t GetRenderLevel(int32_t level, int32_t, int32_t) const override { return level; }
    FilePath GetHighlightFolder() const override { return m_folder; }

    FilePath m_folder;
    zun::GroundObjList m_pile;
};

const std::string& Folder()
{
    static const zun::fuzz::RunFolder s_folder("quorl-fuzz-highlights");
    return s_folder.Path();
}

constexpr const char* NAMES[] = {"npc.hl", "loc.hl", "obj.hl", "player.hl", "2_3.thl", "2_3.lhl",
                                 "99_255.ohl", "12.thl", "a_3.thl", "4294967296_1.thl", "npc.txt", "hl"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const char* pName = NAMES[pData[0] % (sizeof NAMES / sizeof NAMES[0])];
    const std::string path = Folder() + "/" + pName;
    FILE* pFile = fopen(path.c_str(), "wb");
    Check(pFile != nullptr);
    Check(size == 1 || fwrite(pData + 1, 1, size - 1, pFile) == size - 1);
    fclose(pFile);

    zun::HighlightSaveHandler::ParseFile(FilePath(path.c_str()), [](std::string_view line, int32_t channel) {
        Check(channel >= 0 && channel < 32);
        Check(line.empty() || (line.front() != ' ' && line.back() != ' '));
    });

    static EmptyHost s_host;
    static HighlightManager s_manager(s_host);
    s_manager.ClearAll();
    s_host.m_folder = FilePath(Folder().c_str());
    s_manager.LoadAll();
    // Nothing is saved: the destructor's save at exit would write the folder.
    s_host.m_folder = FilePath();
    Check(s_manager.GetNpcTypeTable().size() <= HighlightManager::MAX_ENTRIES_PER_CATEGORY);
    Check(s_manager.GetPlayerTable().size() <= HighlightManager::MAX_ENTRIES_PER_CATEGORY);
    Check(s_manager.GetTileInstance().empty());
    Check(s_manager.GetLocInstance().empty());
    Check(s_manager.GetObjInstance().empty());
    unlink(path.c_str());
    return 0;
}
