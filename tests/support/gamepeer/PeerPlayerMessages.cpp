#include "tests/support/gamepeer/PeerPlayerMessages.h"

#include <stdexcept>

namespace zun::test {

void PeerPlayerInfo::Stationary(uint32_t following, std::optional<uint32_t> width)
{
    static constexpr int WIDTH_BITS[4] = {0, 5, 8, 11};
    uint32_t selector = 0;
    if (width) {
        selector = *width;
    } else {
        while (selector < 3 && following >= (1u << WIDTH_BITS[selector])) {
            ++selector;
        }
        if (following == 0) {
            selector = 0;
        }
    }
    m_writer.Bits(0, 1);
    m_writer.Bits(selector, 2);
    if (selector != 0) {
        m_writer.Bits(following, WIDTH_BITS[selector]);
    }
}

void PeerPlayerInfo::UpdateOnly()
{
    m_writer.Bits(1, 1);
    m_writer.Bits(1, 1);
    m_writer.Bits(0, 2);
}

void PeerPlayerInfo::ToLowResolution(std::optional<PeerLowRecord> then)
{
    m_writer.Bits(1, 1);
    m_writer.Bits(0, 1);
    m_writer.Bits(0, 2);
    m_writer.Bits(then ? 1 : 0, 1);
    if (then) {
        Record(*then);
    }
}

void PeerPlayerInfo::Moved(uint32_t kind, bool update)
{
    m_writer.Bits(1, 1);
    m_writer.Bits(update ? 1 : 0, 1);
    m_writer.Bits(kind, 2);
}

void PeerPlayerInfo::Walk(uint32_t direction, bool update)
{
    Moved(1, update);
    m_writer.Bits(direction, 3);
}

void PeerPlayerInfo::Run(uint32_t step, bool update)
{
    Moved(2, update);
    m_writer.Bits(step, 4);
}

void PeerPlayerInfo::JumpNear(uint32_t levelDelta, int32_t dx, int32_t dz, bool update)
{
    Moved(3, update);
    m_writer.Bits(0, 1);
    m_writer.Bits((levelDelta & 3) << 10 | (static_cast<uint32_t>(dx) & 31) << 5 | (static_cast<uint32_t>(dz) & 31), 12);
}

void PeerPlayerInfo::JumpFar(uint32_t levelDelta, uint32_t dx, uint32_t dz, bool update)
{
    Moved(3, update);
    m_writer.Bits(1, 1);
    m_writer.Bits((levelDelta & 3) << 28 | (dx & 0x3FFF) << 14 | (dz & 0x3FFF), 30);
}

void PeerPlayerInfo::Low(const PeerLowRecord& record)
{
    m_writer.Bits(1, 1);
    Record(record);
}

void PeerPlayerInfo::Record(const PeerLowRecord& record)
{
    switch (record.kind) {
    case PeerLowRecord::Kind::Enter:
        m_writer.Bits(0, 2);
        m_writer.Bits(record.nested.empty() ? 0 : 1, 1);
        for (const PeerLowRecord& nested : record.nested) {
            Record(nested);
        }
        m_writer.Bits(record.x, 13);
        m_writer.Bits(record.z, 13);
        m_writer.Bits(record.update ? 1 : 0, 1);
        break;
    case PeerLowRecord::Kind::Level:
        m_writer.Bits(1, 2);
        m_writer.Bits(record.levelDelta, 2);
        break;
    case PeerLowRecord::Kind::Step:
        m_writer.Bits(2, 2);
        m_writer.Bits((record.levelDelta & 3) << 3 | (record.direction & 7), 5);
        break;
    case PeerLowRecord::Kind::Move:
        m_writer.Bits(3, 2);
        m_writer.Bits((record.levelDelta & 3) << 16 | (record.dx & 0xFF) << 8 | (record.dz & 0xFF), 18);
        break;
    }
}

void PeerPlayerInfo::Block(const PeerPlayerBlock& block)
{
    uint32_t mask = 0;
    mask |= block.hits ? 0x0001 : 0;
    mask |= block.overheadText ? 0x0004 : 0;
    mask |= block.chat ? 0x0008 : 0;
    mask |= block.appearance ? 0x0010 : 0;
    mask |= block.sequence ? 0x0020 : 0;
    mask |= block.orientation ? 0x0040 : 0;
    mask |= block.faceEntity ? 0x0080 : 0;
    mask |= block.tint ? 0x0100 : 0;
    mask |= block.speed ? 0x0200 : 0;
    mask |= block.menuTexts ? 0x0400 : 0;
    mask |= block.speedOverride ? 0x0800 : 0;
    mask |= block.forceMove ? 0x1000 : 0;
    mask |= block.spotAnim ? 0x4000 : 0;
    if (mask > 0xFF || block.secondByte) {
        mask |= 0x02;
    }
    PeerUpdateWriter& w = m_writer;
    w.U8(mask);
    if ((mask & 0x02) != 0) {
        w.U8(mask >> 8);
    }
    if (block.spotAnim) {
        w.U16LE(block.spotAnim->id);
        const uint32_t value = static_cast<uint32_t>(static_cast<uint16_t>(block.spotAnim->height)) << 16 | block.spotAnim->delay;
        // Bytes by bits 8-15, 0-7, 24-31, 16-23.
        w.U8(value >> 8);
        w.U8(value);
        w.U8(value >> 24);
        w.U8(value >> 16);
    }
    if (block.chat) {
        w.U16LEAdd(block.chat->effects);
        w.U8Sub(block.chat->crown);
        w.U8(block.chat->autoChat);
        if (block.chat->data.size() > 255) {
            throw std::invalid_argument("a chat holds at most 255 bytes");
        }
        w.U8Sub(static_cast<uint32_t>(block.chat->data.size()));
        for (const uint8_t b : block.chat->data) {
            w.U8Add(b);
        }
    }
    if (block.hits) {
        w.U8Neg(static_cast<uint32_t>(block.hitmarks.size()));
        for (const PeerNpcBlock::Hitmark& mark : block.hitmarks) {
            if (mark.type == -1) {
                w.Smart(32766);
            } else if (mark.second) {
                w.Smart(32767);
                w.Smart(static_cast<uint32_t>(mark.type));
                w.Smart(mark.value);
                w.Smart(mark.second->first);
                w.Smart(mark.second->second);
            } else {
                w.Smart(static_cast<uint32_t>(mark.type));
                w.Smart(mark.value);
            }
            w.Smart(mark.delay);
        }
        w.U8Sub(static_cast<uint32_t>(block.headBars.size()));
        for (const PeerNpcBlock::HeadBar& bar : block.headBars) {
            w.Smart(bar.id);
            w.Smart(bar.duration);
            if (bar.duration == 32767) {
                continue;
            }
            w.Smart(bar.delay);
            w.U8Add(bar.startFill);
            if (bar.duration >= 1) {
                w.U8(bar.endFill);
            }
        }
    }
    if (block.orientation) {
        w.U16(*block.orientation);
    }
    if (block.speedOverride) {
        w.U8Add(static_cast<uint8_t>(*block.speedOverride));
    }
    if (block.speed) {
        w.U8Sub(static_cast<uint8_t>(*block.speed));
    }
    if (block.sequence) {
        w.U16Add(block.sequence->id);
        w.U8(block.sequence->delay);
    }
    if (block.overheadText) {
        w.Text(*block.overheadText);
    }
    if (block.tint) {
        w.U16Add(block.tint->startDelay);
        w.U16(block.tint->endDelay);
        w.U8Sub(block.tint->hue);
        w.U8Sub(block.tint->saturation);
        w.U8Add(block.tint->lightness);
        w.U8Sub(block.tint->amount);
    }
    if (block.appearance) {
        w.U8Neg(static_cast<uint32_t>(block.appearance->size()));
        for (const uint8_t b : *block.appearance) {
            w.U8Add(b);
        }
    }
    if (block.faceEntity) {
        w.U16LEAdd(*block.faceEntity);
    }
    if (block.forceMove) {
        w.U8Neg(static_cast<uint8_t>(block.forceMove->startX));
        w.U8Sub(static_cast<uint8_t>(block.forceMove->startZ));
        w.U8Sub(static_cast<uint8_t>(block.forceMove->endX));
        w.U8(static_cast<uint8_t>(block.forceMove->endZ));
        w.U16(block.forceMove->startDelay);
        w.U16LE(block.forceMove->endDelay);
        w.U16Add(block.forceMove->direction);
    }
    if (block.menuTexts) {
        for (const std::string& text : *block.menuTexts) {
            w.Text(text);
        }
    }
}

PeerPlayerView::PeerPlayerView(int localIndex)
{
    m_high.insert(localIndex);
}

PeerPlayerInfo PeerPlayerView::Compose(const std::map<int, Action>& actions)
{
    PeerPlayerInfo message;
    std::vector<bool> skipped(2048, false);
    std::set<int> high = m_high;
    for (int pass = 0; pass < 4; ++pass) {
        message.Pass();
        const bool wantSkipped = pass == 1 || pass == 2;
        std::vector<int> taken;
        for (int index = 1; index < 2048; ++index) {
            if ((m_high.count(index) != 0) == (pass < 2) && m_skipped[size_t(index)] == wantSkipped) {
                taken.push_back(index);
            }
        }
        size_t i = 0;
        while (i < taken.size()) {
            const auto found = actions.find(taken[i]);
            if (found != actions.end()) {
                found->second.write(message);
                if (found->second.change == Change::Enters) {
                    high.insert(taken[i]);
                    skipped[size_t(taken[i])] = true;
                } else if (found->second.change == Change::Leaves) {
                    high.erase(taken[i]);
                }
                ++i;
                continue;
            }
            size_t end = i;
            while (end < taken.size() && actions.count(taken[end]) == 0) {
                skipped[size_t(taken[end])] = true;
                ++end;
            }
            message.Stationary(static_cast<uint32_t>(end - i - 1));
            i = end;
        }
    }
    m_high = high;
    m_skipped = skipped;
    return message;
}

} // namespace zun::test
