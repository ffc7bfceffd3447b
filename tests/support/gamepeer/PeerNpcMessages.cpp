#include "tests/support/gamepeer/PeerNpcMessages.h"

#include <stdexcept>

namespace zun::test {

void PeerUpdateWriter::Bits(uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (m_bitsUsed == 0) {
            m_bytes.push_back(0);
        }
        if (((value >> i) & 1u) != 0) {
            m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (0x80u >> m_bitsUsed));
        }
        m_bitsUsed = (m_bitsUsed + 1) % 8;
    }
}

void PeerUpdateWriter::U8(uint32_t v)
{
    m_bitsUsed = 0;
    m_bytes.push_back(static_cast<uint8_t>(v));
}

void PeerUpdateWriter::U16(uint32_t v)
{
    U8(v >> 8);
    U8(v);
}

void PeerUpdateWriter::U16LE(uint32_t v)
{
    U8(v);
    U8(v >> 8);
}

void PeerUpdateWriter::U16Add(uint32_t v)
{
    U8(v >> 8);
    U8(v + 128);
}

void PeerUpdateWriter::U16LEAdd(uint32_t v)
{
    U8(v + 128);
    U8(v >> 8);
}

void PeerUpdateWriter::I32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    U16(u >> 16);
    U16(u);
}

void PeerUpdateWriter::I32ME(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    U8(u >> 16);
    U8(u >> 24);
    U8(u);
    U8(u >> 8);
}

void PeerUpdateWriter::Smart(uint32_t v)
{
    if (v < 128) {
        U8(v);
    } else if (v < 32768) {
        U16(v + 0x8000);
    } else {
        throw std::invalid_argument("a smart holds at most 32767");
    }
}

void PeerUpdateWriter::Text(const std::string& latin1)
{
    for (const char c : latin1) {
        U8(static_cast<uint8_t>(c));
    }
    U8(0);
}

void PeerNpcInfo::UpdateOnly()
{
    m_writer.Bits(1, 1);
    m_writer.Bits(0, 2);
}

void PeerNpcInfo::Walk(uint32_t direction, bool update)
{
    m_writer.Bits(1, 1);
    m_writer.Bits(1, 2);
    m_writer.Bits(direction, 3);
    m_writer.Bits(update ? 1 : 0, 1);
}

void PeerNpcInfo::Run(uint32_t direction, uint32_t second, bool update)
{
    m_writer.Bits(1, 1);
    m_writer.Bits(2, 2);
    m_writer.Bits(1, 1);
    m_writer.Bits(direction, 3);
    m_writer.Bits(second, 3);
    m_writer.Bits(update ? 1 : 0, 1);
}

void PeerNpcInfo::Crawl(uint32_t direction, bool update)
{
    m_writer.Bits(1, 1);
    m_writer.Bits(2, 2);
    m_writer.Bits(0, 1);
    m_writer.Bits(direction, 3);
    m_writer.Bits(update ? 1 : 0, 1);
}

void PeerNpcInfo::Remove()
{
    m_writer.Bits(1, 1);
    m_writer.Bits(3, 2);
}

void PeerNpcInfo::New(const PeerNewNpc& npc)
{
    const int offsetBits = m_largeView ? 8 : 5;
    const uint32_t offsetMask = (1u << offsetBits) - 1;
    const auto spawn = [&] {
        m_writer.Bits(npc.spawnId ? 1 : 0, 1);
        if (npc.spawnId) {
            m_writer.Bits(*npc.spawnId, 32);
        }
    };
    m_writer.Bits(npc.index, 15);
    if (m_extended) {
        m_writer.Bits(npc.direction, 3);
        spawn();
        m_writer.Bits(npc.update ? 1 : 0, 1);
        m_writer.Bits(npc.teleport ? 1 : 0, 1);
        m_writer.Bits(npc.type, 14);
        m_writer.Bits(static_cast<uint32_t>(npc.dx) & offsetMask, offsetBits);
        m_writer.Bits(static_cast<uint32_t>(npc.dz) & offsetMask, offsetBits);
    } else {
        m_writer.Bits(static_cast<uint32_t>(npc.dx) & offsetMask, offsetBits);
        m_writer.Bits(npc.teleport ? 1 : 0, 1);
        m_writer.Bits(npc.update ? 1 : 0, 1);
        spawn();
        m_writer.Bits(npc.type, 14);
        m_writer.Bits(static_cast<uint32_t>(npc.dz) & offsetMask, offsetBits);
        m_writer.Bits(npc.direction, 3);
    }
}

void PeerNpcInfo::Block(const PeerNpcBlock& block)
{
    if (m_endPending) {
        m_writer.Bits(32767, 15);
        m_endPending = false;
    }
    uint32_t flags = 0;
    if (block.sequence) {
        flags |= 0x01;
    }
    if (block.transform) {
        flags |= 0x02;
    }
    if (block.spotAnim) {
        flags |= 0x04;
    }
    if (block.faceCoord) {
        flags |= 0x08;
    }
    if (block.hits) {
        flags |= 0x10;
    }
    if (block.text) {
        flags |= 0x40;
    }
    if (block.faceEntity) {
        flags |= 0x80;
    }
    if (block.forceMove) {
        flags |= m_extended ? 0x100 : 0x20;
    }
    if (m_extended) {
        if (block.combatLevel) {
            flags |= 0x200;
        }
        if (block.tint) {
            flags |= 0x400;
        }
        if ((flags & 0xFF00) != 0 || block.secondByte) {
            flags |= 0x20;
        }
    }
    m_writer.U8(flags);
    if (m_extended && (flags & 0x20) != 0) {
        m_writer.U8(flags >> 8);
    }
    if (block.transform) {
        m_writer.U16LEAdd(*block.transform);
    }
    if (block.faceCoord) {
        m_writer.U16(block.faceCoord->x);
        m_writer.U16(block.faceCoord->z);
        if (m_extended) {
            m_writer.U8(block.faceCoord->instant);
        }
    }
    if (block.spotAnim) {
        m_writer.U16LE(block.spotAnim->id);
        m_writer.I32(static_cast<int32_t>((uint32_t(uint16_t(block.spotAnim->height)) << 16) | block.spotAnim->delay));
    }
    if (block.forceMove) {
        const PeerNpcBlock::ForceMove& move = *block.forceMove;
        m_writer.U8Add(static_cast<uint8_t>(move.startX));
        m_writer.U8Neg(static_cast<uint8_t>(move.startZ));
        m_writer.U8Sub(static_cast<uint8_t>(move.endX));
        m_writer.U8Sub(static_cast<uint8_t>(move.endZ));
        m_writer.U16LE(move.startDelay);
        m_writer.U16Add(move.endDelay);
        m_writer.U16LE(move.direction);
    }
    if (block.faceEntity) {
        m_writer.U16(*block.faceEntity);
    }
    if (m_extended && block.combatLevel) {
        m_writer.I32ME(*block.combatLevel);
    }
    if (block.sequence) {
        m_writer.U16(block.sequence->id);
        m_writer.U8Neg(block.sequence->delay);
    }
    if (block.text) {
        m_writer.Text(*block.text);
    }
    if (block.hits) {
        m_writer.U8(static_cast<uint32_t>(block.hitmarks.size()));
        for (const PeerNpcBlock::Hitmark& hit : block.hitmarks) {
            if (hit.type < 0) {
                m_writer.Smart(32766);
            } else if (hit.second) {
                m_writer.Smart(32767);
                m_writer.Smart(static_cast<uint32_t>(hit.type));
                m_writer.Smart(hit.value);
                m_writer.Smart(hit.second->first);
                m_writer.Smart(hit.second->second);
            } else {
                m_writer.Smart(static_cast<uint32_t>(hit.type));
                m_writer.Smart(hit.value);
            }
            m_writer.Smart(hit.delay);
        }
        m_writer.U8Sub(static_cast<uint32_t>(block.headBars.size()));
        for (const PeerNpcBlock::HeadBar& bar : block.headBars) {
            m_writer.Smart(bar.id);
            m_writer.Smart(bar.duration);
            if (bar.duration == 32767) {
                continue;
            }
            m_writer.Smart(bar.delay);
            m_writer.U8Add(bar.startFill);
            if (bar.duration >= 1) {
                m_writer.U8(bar.endFill);
            }
        }
    }
    if (m_extended && block.tint) {
        const PeerNpcBlock::Tint& tint = *block.tint;
        m_writer.U16Add(tint.startDelay);
        m_writer.U16(tint.endDelay);
        m_writer.U8Sub(tint.hue);
        m_writer.U8(tint.saturation);
        m_writer.U8(tint.lightness);
        m_writer.U8Add(tint.amount);
    }
}

} // namespace zun::test
