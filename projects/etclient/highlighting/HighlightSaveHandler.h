#pragma once
// Keeps the entries of the persisted channels from one login to the next:
// text files in the account's "Highlights" folder, one per map square for
// tiles, locs and objects and one per type category and for players. Only
// what changed since the last save is written; the whole folder is read at
// login. Logic thread only (docs/highlights.md).

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class HighlightManager;
struct HighlightChannel;

class HighlightSaveHandler {
public:
    static constexpr std::string_view FOLDER = "Highlights";
    // Larger files are not read (a square's file holds at most a few
    // thousand lines).
    static constexpr int64_t MAX_FILE_BYTES = 4 * 1024 * 1024;

    struct Square {
        int32_t m_x = 0;
        int32_t m_z = 0;
        friend bool operator==(const Square&, const Square&) = default;
    };
    // Receives one entry line of a block and its channel.
    using LineReader = std::function<void(std::string_view line, int32_t channel)>;
    // Appends the entry lines of one channel's block to the text.
    using LineWriter = std::function<void(vmk::string& text, int32_t channel)>;

    // Dirty state: categories are HighlightCategory values.
    void MarkCategory(int32_t category) { ++m_dirty[size_t(category)]; }
    // Queues a source-map square (x 0-99, z 0-255) of the LOC, OBJ or TILE
    // category and marks the category. Squares outside are refused.
    void QueueSquare(int32_t category, int32_t squareX, int32_t squareZ);
    int32_t GetDirtyCount(int32_t category) const { return m_dirty[size_t(category)]; }
    const vmk::vector<Square>& GetQueue(int32_t category) const { return m_queues[QueueIndex(category)]; }

    // Writes what is dirty into `folder`, then clears the dirty state of
    // what was written.
    void Save(const FilePath& folder, const HighlightManager& manager);
    // Reads every highlight file of `folder` into the manager, in name order.
    static void Load(const FilePath& folder, HighlightManager& manager);
    // Writes one file (all of it to a temporary file, renamed over the old
    // one), or deletes it when `count` is 0. False when it could not.
    static bool WriteFile(const FilePath& path, size_t count, const std::array<HighlightChannel, 32>& channels,
                          const LineWriter& writer);
    // Reads one file block by block.
    static void ParseFile(const FilePath& path, const LineReader& reader);
    // The reader a file name selects, or an empty one for a name that is no
    // highlight file.
    static LineReader SelectReader(std::string_view fileName, HighlightManager& manager);

    // Checks of entry lines; exposed for tests.
    // A name written into "player.hl" must read back as itself.
    static bool IsWritableName(std::string_view name);

private:
    static size_t QueueIndex(int32_t category);
    std::array<int32_t, 8> m_dirty{};
    std::array<vmk::vector<Square>, 3> m_queues;
};

} // namespace zun
