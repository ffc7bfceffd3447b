#include "libs/tidemark/sv2lib/worldmap/MapGroundImages.h"

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"

namespace zun::tidemark {

SharedPixelArray MapGroundImages::Get(Xr4& groundImages, int32_t group)
{
    const auto found = m_entries.find(group);
    if (found != m_entries.end()) {
        m_recency.splice(m_recency.end(), m_recency, found->second);
        return found->second->pixels;
    }
    vmk::shared_ptr<zun::CheckedPacket> pFile;
    const DataStatus* pStatus = groundImages.GetFileById(pFile, group);
    SharedPixelArray pixels;
    if (pStatus == DataStatus::READY && pFile) {
        pixels = DecodePngPixels(pFile->GetData() + pFile->GetPos(), pFile->GetRemaining());
    }
    if (pStatus != DataStatus::READY && pStatus != DataStatus::MISSING) {
        return pixels;
    }
    const uint64_t bytes = pixels.m_pixels ? pixels.m_pixels->size() * sizeof(uint32_t) : 0;
    if (m_budget != 0 && bytes > m_budget) {
        return pixels;
    }
    while (m_budget != 0 && m_bytes + bytes > m_budget && !m_recency.empty()) {
        m_bytes -= m_recency.front().bytes;
        m_entries.erase(m_recency.front().group);
        m_recency.pop_front();
    }
    m_recency.push_back(Entry{group, pixels, bytes});
    m_entries[group] = std::prev(m_recency.end());
    m_bytes += bytes;
    return pixels;
}

void MapGroundImages::Clear()
{
    m_recency.clear();
    m_entries.clear();
    m_bytes = 0;
}

} // namespace zun::tidemark
