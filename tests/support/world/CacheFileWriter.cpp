#include "tests/support/world/CacheFileWriter.h"

#include <fstream>
#include <vector>

namespace zun::testcontent {

namespace {

constexpr size_t SECTOR_SIZE = 520;
constexpr size_t SECTOR_DATA = 512;

void Put24(Bytes& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 16);
    bytes[at + 1] = uint8_t(value >> 8);
    bytes[at + 2] = uint8_t(value);
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

bool WriteCacheFiles(const std::string& folder, const std::map<std::pair<int32_t, int32_t>, Bytes>& containers)
{
    // Sector 0 stays empty.
    Bytes data(SECTOR_SIZE, 0);
    std::map<int32_t, Bytes> indexes;
    for (const auto& [key, container] : containers) {
        const auto [archive, group] = key;
        if (archive < 0 || archive > 255 || group < 0 || group >= 65535 || container.size() >= (1u << 24)) {
            return false;
        }
        const uint32_t first = uint32_t(data.size() / SECTOR_SIZE);
        const size_t parts = container.empty() ? 1 : (container.size() + SECTOR_DATA - 1) / SECTOR_DATA;
        for (size_t part = 0; part < parts; ++part) {
            const uint32_t sector = first + uint32_t(part);
            const uint32_t next = part + 1 < parts ? sector + 1 : 0;
            Bytes block(SECTOR_SIZE, 0);
            block[0] = uint8_t(group >> 8);
            block[1] = uint8_t(group);
            block[2] = uint8_t(part >> 8);
            block[3] = uint8_t(part);
            Put24(block, 4, next);
            block[7] = uint8_t(archive);
            const size_t from = part * SECTOR_DATA;
            const size_t count = std::min(SECTOR_DATA, container.size() - from);
            std::copy(container.begin() + ptrdiff_t(from), container.begin() + ptrdiff_t(from + count),
                      block.begin() + 8);
            data.insert(data.end(), block.begin(), block.end());
        }
        Bytes& index = indexes[archive];
        if (index.size() < size_t(group + 1) * 6) {
            index.resize(size_t(group + 1) * 6, 0);
        }
        Put24(index, size_t(group) * 6, uint32_t(container.size()));
        Put24(index, size_t(group) * 6 + 3, first);
    }
    if (!WriteFile(folder + "/main_file_cache.dat2", data)) {
        return false;
    }
    for (const auto& [archive, index] : indexes) {
        if (!WriteFile(folder + "/main_file_cache.idx" + std::to_string(archive), index)) {
            return false;
        }
    }
    return true;
}

} // namespace zun::testcontent
