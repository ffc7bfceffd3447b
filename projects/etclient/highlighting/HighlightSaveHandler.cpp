#include "projects/etclient/highlighting/HighlightSaveHandler.h"

#include "libs/hal/file/File.h"
#include "libs/hal/file/FileSystem.h"
#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/highlighting/HighlightManager.h"

#include <algorithm>
#include <fcntl.h>

namespace zun {

namespace {

constinit WarningChannel g_highlightFileWarnings{"highlight files"};

constexpr int32_t CATEGORY_NPC_TYPE = int32_t(HighlightCategory::NPC_TYPE);
constexpr int32_t CATEGORY_LOC = int32_t(HighlightCategory::LOC);
constexpr int32_t CATEGORY_LOC_TYPE = int32_t(HighlightCategory::LOC_TYPE);
constexpr int32_t CATEGORY_OBJ = int32_t(HighlightCategory::OBJ);
constexpr int32_t CATEGORY_OBJ_TYPE = int32_t(HighlightCategory::OBJ_TYPE);
constexpr int32_t CATEGORY_PLAYER = int32_t(HighlightCategory::PLAYER);
constexpr int32_t CATEGORY_TILE = int32_t(HighlightCategory::TILE);

// A run of decimal digits as a value; -1 when empty, not all digits or past
// 32 bits.
int64_t ParseDigits(std::string_view text)
{
    if (text.empty()) {
        return -1;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        if (value > int64_t(INT32_MAX)) {
            return -1;
        }
    }
    return value;
}

// The tokens of an entry line split at ",", each -1 when not valid; tokens
// past `count` are ignored.
template <size_t N>
std::array<int64_t, N> Tokens(std::string_view line)
{
    std::array<int64_t, N> tokens;
    tokens.fill(-1);
    size_t start = 0;
    for (size_t i = 0; i < N; ++i) {
        const size_t comma = line.find(',', start);
        const std::string_view token =
            start <= line.size() ? line.substr(start, comma == std::string_view::npos ? line.npos : comma - start)
                                 : std::string_view();
        tokens[i] = start <= line.size() ? ParseDigits(token) : -1;
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return tokens;
}

// The tile of a per-square entry line, or level -1.
game::Coord SquareTile(int64_t level, int64_t x, int64_t z, int32_t squareX, int32_t squareZ)
{
    if (level < 0 || level > 3 || x < 0 || x > 63 || z < 0 || z > 63) {
        return game::Coord{};
    }
    return game::Coord{int32_t(level), squareX * 64 + int32_t(x), squareZ * 64 + int32_t(z)};
}

void AppendSquareLines(vmk::string& text, const HighlightManager::KeyTable& table, int32_t channel, bool withId)
{
    const uint32_t bit = uint32_t(1) << channel;
    vmk::SmallString<64> line;
    for (const auto& [key, mask] : table) {
        if ((mask & bit) == 0) {
            continue;
        }
        const game::Coord coord = game::Coord::FromPacked(int32_t(uint32_t(key)));
        line.clear();
        if (withId) {
            line.AppendFormat("    %d,%d,%d,%d\n", coord.level, coord.x & 63, coord.z & 63, int32_t(key >> 32));
        } else {
            line.AppendFormat("    %d,%d,%d\n", coord.level, coord.x & 63, coord.z & 63);
        }
        text.append(line.view());
    }
}

template <class Table>
void AppendTypeLines(vmk::string& text, const Table& table, int32_t channel)
{
    const uint32_t bit = uint32_t(1) << channel;
    vmk::SmallString<32> line;
    for (const auto& [id, entry] : table) {
        if ((entry.m_mask & bit) != 0) {
            line.clear();
            line.AppendFormat("    %d\n", int32_t(id));
            text.append(line.view());
        }
    }
}

} // namespace

size_t HighlightSaveHandler::QueueIndex(int32_t category)
{
    return category == CATEGORY_LOC ? 0 : (category == CATEGORY_OBJ ? 1 : 2);
}

void HighlightSaveHandler::QueueSquare(int32_t category, int32_t squareX, int32_t squareZ)
{
    if (uint32_t(squareX) >= uint32_t(HighlightManager::SQUARES_X) ||
        uint32_t(squareZ) >= uint32_t(HighlightManager::SQUARES_Z)) {
        g_highlightFileWarnings.Warn("square (%d, %d) is outside the source map: not queued", squareX, squareZ);
        return;
    }
    vmk::vector<Square>& queue = m_queues[QueueIndex(category)];
    // Repeated changes of one square queue it once.
    if (std::find(queue.begin(), queue.end(), Square{squareX, squareZ}) == queue.end()) {
        queue.push_back(Square{squareX, squareZ});
    }
    MarkCategory(category);
}

bool HighlightSaveHandler::IsWritableName(std::string_view name)
{
    if (name.empty() || name == "}") {
        return false;
    }
    if (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t') {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || uint8_t(c) == 0x7f; });
}

bool HighlightSaveHandler::WriteFile(const FilePath& path, size_t count,
                                     const std::array<HighlightChannel, 32>& channels, const LineWriter& writer)
{
    if (count == 0) {
        // Only a file of ours is deleted: anything else of that name is
        // left, and loads skip it.
        if (PathExists(path) && IsFile(path) && !DeleteFile(path)) {
            g_highlightFileWarnings.Warn("%s could not be deleted", path.c_str());
            return false;
        }
        return true;
    }
    vmk::string text;
    vmk::SmallString<16> header;
    for (int32_t channel = 0; channel < 32; ++channel) {
        if (!channels[size_t(channel)].IsPersisted()) {
            continue;
        }
        header.clear();
        header.AppendFormat("%d\n{\n", channel);
        text.append(header.view());
        writer(text, channel);
        text.append("}\n");
    }
    // All of it goes to a temporary file renamed over the old one, so a
    // writer stopped half way leaves the last whole file.
    if (!tidemark::WritePreferencesFile(path, text.data(), uint32_t(text.size()))) {
        g_highlightFileWarnings.Warn("%s could not be written", path.c_str());
        return false;
    }
    return true;
}

void HighlightSaveHandler::Save(const FilePath& folder, const HighlightManager& manager)
{
    if (folder.empty()) {
        return;
    }
    if (!PathExists(folder) && !CreateDirectories(folder)) {
        g_highlightFileWarnings.Warn("%s could not be created: highlights kept for the next save", folder.c_str());
        return;
    }
    auto channelsOf = [&](int32_t category) -> std::array<HighlightChannel, 32> {
        std::array<HighlightChannel, 32> channels;
        for (int32_t channel = 0; channel < 32; ++channel) {
            channels[size_t(channel)] = manager.GetChannel(HighlightCategory(category), channel);
        }
        return channels;
    };
    struct SquareKind {
        int32_t m_category;
        const char* m_extension;
    };
    constexpr SquareKind SQUARE_KINDS[] = {
        {CATEGORY_TILE, ".thl"}, {CATEGORY_LOC, ".lhl"}, {CATEGORY_OBJ, ".ohl"}};
    for (const SquareKind& kind : SQUARE_KINDS) {
        if (m_dirty[size_t(kind.m_category)] < 1) {
            continue;
        }
        const std::array<HighlightChannel, 32> channels = channelsOf(kind.m_category);
        vmk::vector<Square>& queue = m_queues[QueueIndex(kind.m_category)];
        vmk::vector<Square> failed;
        for (const Square& square : queue) {
            const int32_t index = square.m_z * HighlightManager::SQUARES_X + square.m_x;
            const HighlightManager::KeyTable& table =
                kind.m_category == CATEGORY_TILE
                    ? manager.GetTileSquare(index)
                    : (kind.m_category == CATEGORY_LOC ? manager.GetLocSquare(index) : manager.GetObjSquare(index));
            vmk::SmallString<32> name;
            name.AppendFormat("%d_%d%s", square.m_x, square.m_z, kind.m_extension);
            const bool withId = kind.m_category != CATEGORY_TILE;
            if (!WriteFile(folder.Join(name.view()), table.size(), channels,
                           [&](vmk::string& text, int32_t channel) {
                               AppendSquareLines(text, table, channel, withId);
                           })) {
                failed.push_back(square);
            }
        }
        // A square whose file failed stays queued for the next save.
        queue = std::move(failed);
        m_dirty[size_t(kind.m_category)] = queue.empty() ? 0 : 1;
    }
    auto saveWhole = [&](int32_t category, std::string_view name, size_t count,
                         const LineWriter& writer) {
        if (m_dirty[size_t(category)] < 1) {
            return;
        }
        const bool written = WriteFile(folder.Join(name), count, channelsOf(category), writer);
        m_dirty[size_t(category)] = written ? 0 : 1;
    };
    saveWhole(CATEGORY_NPC_TYPE, "npc.hl", manager.GetNpcTypeTable().size(), [&](vmk::string& text, int32_t channel) {
        AppendTypeLines(text, manager.GetNpcTypeTable(), channel);
    });
    saveWhole(CATEGORY_LOC_TYPE, "loc.hl", manager.GetLocTypeTable().size(), [&](vmk::string& text, int32_t channel) {
        AppendTypeLines(text, manager.GetLocTypeTable(), channel);
    });
    saveWhole(CATEGORY_OBJ_TYPE, "obj.hl", manager.GetObjTypeTable().size(), [&](vmk::string& text, int32_t channel) {
        AppendTypeLines(text, manager.GetObjTypeTable(), channel);
    });
    saveWhole(CATEGORY_PLAYER, "player.hl", manager.GetPlayerTable().size(), [&](vmk::string& text, int32_t channel) {
        const uint32_t bit = uint32_t(1) << channel;
        for (const auto& [name, mask] : manager.GetPlayerTable()) {
            if ((mask & bit) == 0) {
                continue;
            }
            // A name that would not read back as itself is left out.
            if (!IsWritableName(name)) {
                g_highlightFileWarnings.Warn("a player name of %zu bytes cannot be written: left out", name.size());
                continue;
            }
            text.append("    ");
            text.append(name);
            text.push_back('\n');
        }
    });
    m_dirty[0] = 0;
}

void HighlightSaveHandler::ParseFile(const FilePath& path, const LineReader& reader)
{
    File file(path, O_RDONLY);
    if (!file.IsOpen()) {
        return;
    }
    const int64_t length = file.GetLength();
    if (length > MAX_FILE_BYTES) {
        g_highlightFileWarnings.Warn("%s holds %lld bytes, more than %lld: not read", path.c_str(),
                                     static_cast<long long>(length), static_cast<long long>(MAX_FILE_BYTES));
        return;
    }
    int32_t channel = -1;
    bool inBlock = false;
    int64_t position = file.Tell();
    while (position >= 0 && position < length) {
        const vmk::string raw = file.ReadLine();
        const int64_t next = file.Tell();
        if (next <= position) {
            break; // a read error: no progress
        }
        position = next;
        const std::string_view line = tidemark::TrimString(std::string_view(raw));
        if (channel < 0) {
            const int64_t value = ParseDigits(line);
            if (value < 0 || value >= 32) {
                break;
            }
            channel = int32_t(value);
            inBlock = false;
        } else if (!inBlock) {
            if (line != "{") {
                break;
            }
            inBlock = true;
        } else if (line == "}") {
            channel = -1;
            inBlock = false;
        } else {
            reader(line, channel);
        }
    }
    file.Close();
}

HighlightSaveHandler::LineReader HighlightSaveHandler::SelectReader(std::string_view fileName,
                                                                    HighlightManager& manager)
{
    const size_t dot = fileName.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
    if (extension == ".thl" || extension == ".lhl" || extension == ".ohl") {
        const size_t underscore = base.find('_');
        if (underscore == std::string_view::npos) {
            return {};
        }
        const int64_t squareX = ParseDigits(base.substr(0, underscore));
        const int64_t squareZ = ParseDigits(base.substr(underscore + 1));
        if (squareX < 0 || squareZ < 0 || squareX >= HighlightManager::SQUARES_X ||
            squareZ >= HighlightManager::SQUARES_Z) {
            return {};
        }
        const int32_t sx = int32_t(squareX);
        const int32_t sz = int32_t(squareZ);
        if (extension == ".thl") {
            return [&manager, sx, sz](std::string_view line, int32_t channel) {
                const auto tokens = Tokens<3>(line);
                const game::Coord coord = SquareTile(tokens[0], tokens[1], tokens[2], sx, sz);
                if (coord.level >= 0) {
                    manager.AddTile(coord, channel, true, false);
                }
            };
        }
        const bool isLoc = extension == ".lhl";
        return [&manager, sx, sz, isLoc](std::string_view line, int32_t channel) {
            const auto tokens = Tokens<4>(line);
            const game::Coord coord = SquareTile(tokens[0], tokens[1], tokens[2], sx, sz);
            if (coord.level < 0 || tokens[3] < 0) {
                return;
            }
            if (isLoc) {
                manager.AddLoc(int32_t(tokens[3]), coord, channel, true, false);
            } else {
                manager.AddObj(int32_t(tokens[3]), coord, channel, true, false);
            }
        };
    }
    if (extension != ".hl") {
        return {};
    }
    if (base == "player") {
        return [&manager](std::string_view line, int32_t channel) { manager.LoadPlayer(line, channel); };
    }
    int32_t category = -1;
    if (base == "npc") {
        category = CATEGORY_NPC_TYPE;
    } else if (base == "loc") {
        category = CATEGORY_LOC_TYPE;
    } else if (base == "obj") {
        category = CATEGORY_OBJ_TYPE;
    } else {
        return {};
    }
    return [&manager, category](std::string_view line, int32_t channel) {
        const int64_t id = Tokens<1>(line)[0];
        if (id < 0) {
            return;
        }
        if (category == CATEGORY_NPC_TYPE) {
            manager.AddNpcType(int32_t(id), channel, true);
        } else if (category == CATEGORY_LOC_TYPE) {
            manager.AddLocType(int32_t(id), channel, true);
        } else {
            manager.AddObjType(int32_t(id), channel, true);
        }
    };
}

void HighlightSaveHandler::Load(const FilePath& folder, HighlightManager& manager)
{
    if (folder.empty() || !PathExists(folder) || IsDirectoryEmpty(folder)) {
        return;
    }
    vmk::vector<FilePath> paths = ListDirectory(folder);
    // Name order, so a load does not depend on the file system.
    std::sort(paths.begin(), paths.end(), [](const FilePath& a, const FilePath& b) { return a.view() < b.view(); });
    for (const FilePath& path : paths) {
        const FilePath name = path.GetFileName();
        const LineReader reader = SelectReader(name.view(), manager);
        if (reader) {
            ParseFile(path, reader);
        }
    }
}

} // namespace zun
