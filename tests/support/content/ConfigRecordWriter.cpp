#include "tests/support/content/ConfigRecordWriter.h"

#include <stdexcept>

namespace zun::testcontent {

void Append(RecordWriter& record, const EnumFields& f)
{
    if (f.keyType) {
        record.Op(1).U8(*f.keyType);
    }
    if (f.valueType) {
        record.Op(2).U8(*f.valueType);
    }
    if (f.defaultString) {
        record.Op(3).String(*f.defaultString);
    }
    if (f.defaultInt) {
        record.Op(4).I32(*f.defaultInt);
    }
    if (f.stringEntries) {
        record.Op(5).U16(uint32_t(f.stringEntries->size()));
        for (const auto& [key, value] : *f.stringEntries) {
            record.I32(key).String(value);
        }
    }
    if (f.intEntries) {
        record.Op(6).U16(uint32_t(f.intEntries->size()));
        for (const auto& [key, value] : *f.intEntries) {
            record.I32(key).I32(value);
        }
    }
}

void Append(RecordWriter& record, const VarBitFields& f)
{
    if (f.range) {
        record.Op(1).U16(f.range->baseVar).U8(f.range->lowBit).U8(f.range->highBit);
    }
}

void Append(RecordWriter& record, const ParamTypeFields& f)
{
    if (f.typeByte) {
        record.Op(1).U8(*f.typeByte);
    }
    if (f.defaultInt) {
        record.Op(2).I32(*f.defaultInt);
    }
    if (f.clearDefaultFlag) {
        record.Op(4);
    }
    if (f.defaultString) {
        record.Op(5).String(*f.defaultString);
    }
}

void Append(RecordWriter& record, const ParamSetFields& f)
{
    for (const std::vector<ParamEntry>& table : f.tables) {
        Bytes bytes;
        AppendParamTable(bytes, table);
        record.Op(249).Raw(bytes);
    }
}

void Append(RecordWriter& record, const VarPlayerFields& f)
{
    if (f.clientCode) {
        record.Op(5).U16(*f.clientCode);
    }
}

void Append(RecordWriter& record, const VarClientFields& f)
{
    if (f.persistent) {
        record.Op(2);
    }
}

void Append(RecordWriter& record, const FloorUnderlayFields& f)
{
    if (f.colour) {
        record.Op(1).U24(*f.colour);
    }
}

void Append(RecordWriter& record, const FloorOverlayFields& f)
{
    if (f.colour) {
        record.Op(1).U24(*f.colour);
    }
    if (f.texture) {
        record.Op(2).U8(*f.texture);
    }
    if (f.noOcclude) {
        record.Op(5);
    }
    if (f.secondaryColour) {
        record.Op(7).U24(*f.secondaryColour);
    }
    if (f.opcode8) {
        record.Op(8);
    }
}

void Append(RecordWriter& record, const ClientMapElementFields& f)
{
    if (f.sprite) {
        record.Op(1).BigSmart(*f.sprite);
    }
    if (f.altSprite) {
        record.Op(2).BigSmart(*f.altSprite);
    }
    if (f.text) {
        record.Op(3).String(*f.text);
    }
    if (f.textColour) {
        record.Op(4).U24(*f.textColour);
    }
    if (f.secondColour) {
        record.Op(5).U24(*f.secondColour);
    }
    if (f.textSize) {
        record.Op(6).U8(*f.textSize);
    }
    if (f.flags) {
        record.Op(7).U8(*f.flags);
    }
    if (f.opcode8Byte) {
        record.Op(8).U8(*f.opcode8Byte);
    }
    for (uint8_t i = 0; i < 5; ++i) {
        if (f.options[i]) {
            record.Op(uint8_t(10 + i)).String(*f.options[i]);
        }
    }
    if (f.polygon) {
        const ClientMapElementFields::Polygon& p = *f.polygon;
        if (p.points.size() > 255 || p.ints.size() > 255 || p.bytes.size() != p.points.size()) {
            throw std::invalid_argument("a map element polygon holds at most 255 points, one byte each");
        }
        record.Op(15).U8(uint32_t(p.points.size()));
        for (const auto& [x, y] : p.points) {
            record.I16(x).I16(y);
        }
        record.I32(p.value).U8(uint32_t(p.ints.size()));
        for (int32_t value : p.ints) {
            record.I32(value);
        }
        for (uint8_t value : p.bytes) {
            record.U8(value);
        }
    }
    if (f.opcode16) {
        record.Op(16);
    }
    if (f.name) {
        record.Op(17).String(*f.name);
    }
    if (f.opcode18Sprite) {
        record.Op(18).BigSmart(*f.opcode18Sprite);
    }
    if (f.category) {
        record.Op(19).U16(*f.category);
    }
    if (f.opcode21Value) {
        record.Op(21).I32(*f.opcode21Value);
    }
    if (f.opcode22Value) {
        record.Op(22).I32(*f.opcode22Value);
    }
    if (f.opcode23Bytes) {
        record.Op(23).U8((*f.opcode23Bytes)[0]).U8((*f.opcode23Bytes)[1]).U8((*f.opcode23Bytes)[2]);
    }
    if (f.opcode24Values) {
        record.Op(24).I16((*f.opcode24Values)[0]).I16((*f.opcode24Values)[1]);
    }
    if (f.opcode25Sprite) {
        record.Op(25).BigSmart(*f.opcode25Sprite);
    }
    if (f.opcode28Byte) {
        record.Op(28).U8(*f.opcode28Byte);
    }
    if (f.alignX) {
        record.Op(29).U8(*f.alignX);
    }
    if (f.alignY) {
        record.Op(30).U8(*f.alignY);
    }
}

void Append(RecordWriter& record, const SeqFields& f)
{
    if (f.frames) {
        if (f.frames->size() > 0xFFFF) {
            throw std::invalid_argument("a sequence holds at most 65535 frames");
        }
        record.Op(1).U16(uint32_t(f.frames->size()));
        for (const SeqFields::Frame& frame : *f.frames) {
            record.U16(frame.delay);
        }
        for (const SeqFields::Frame& frame : *f.frames) {
            record.U16(frame.index);
        }
        for (const SeqFields::Frame& frame : *f.frames) {
            record.U16(frame.group);
        }
    }
    if (f.loopOffset) {
        record.Op(2).U16(*f.loopOffset);
    }
    if (f.maskLabels) {
        record.Op(3).U8(uint32_t(f.maskLabels->size()));
        for (uint8_t label : *f.maskLabels) {
            record.U8(label);
        }
    }
    if (f.extendsFootprint) {
        record.Op(4);
    }
    if (f.priority) {
        record.Op(5).U8(*f.priority);
    }
    if (f.overrideSlot5) {
        record.Op(6).U16(*f.overrideSlot5);
    }
    if (f.overrideSlot3) {
        record.Op(7).U16(*f.overrideSlot3);
    }
    if (f.maxLoops) {
        record.Op(8).U8(*f.maxLoops);
    }
    if (f.movingMode) {
        record.Op(9).U8(*f.movingMode);
    }
    if (f.standingMode) {
        record.Op(10).U8(*f.standingMode);
    }
    if (f.replayMode) {
        record.Op(11).U8(*f.replayMode);
    }
    if (f.overlayFrames) {
        record.Op(12).U8(uint32_t(f.overlayFrames->size()));
        for (const auto& frame : *f.overlayFrames) {
            record.U16(frame.second);
        }
        for (const auto& frame : *f.overlayFrames) {
            record.U16(frame.first);
        }
    }
    if (f.frameSounds) {
        record.Op(13).U8(uint32_t(f.frameSounds->size()));
        for (uint32_t sound : *f.frameSounds) {
            record.U24(sound);
        }
    }
    if (f.skeletalAnimId) {
        record.Op(14).I32(*f.skeletalAnimId);
    }
    if (f.skeletalSounds) {
        record.Op(15).U16(uint32_t(f.skeletalSounds->size()));
        for (const auto& [frame, sound] : *f.skeletalSounds) {
            record.U16(frame).U24(sound);
        }
    }
    if (f.skeletalRange) {
        record.Op(16).U16(f.skeletalRange->first).U16(f.skeletalRange->second);
    }
    if (f.skeletalMask) {
        record.Op(17).U8(uint32_t(f.skeletalMask->size()));
        for (uint8_t group : *f.skeletalMask) {
            record.U8(group);
        }
    }
}

ConfigArchive& ConfigArchive::Add(int32_t group, int32_t id, Bytes record)
{
    m_builder.AddFile(group, id, std::move(record));
    return *this;
}

ConfigArchive& ConfigArchive::HoldBack(int32_t group)
{
    m_heldBack.insert(group);
    return *this;
}

vmk::shared_ptr<tidemark::Xr4> ConfigArchive::Open()
{
    m_loader.AddArchive(ARCHIVE, m_builder);
    for (int32_t group : m_heldBack) {
        m_loader.RemoveContainer(ARCHIVE, group);
    }
    m_loader.SetMasterIndexFromIndexes();
    int32_t error = 0;
    vmk::shared_ptr<tidemark::Xr4>* pSlot = m_loader.OpenArchive(ARCHIVE, false, false, false, &error);
    if (pSlot == nullptr || !*pSlot) {
        throw std::logic_error("the configuration archive is open already");
    }
    for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
        m_loader.Update();
    }
    if (!(*pSlot)->HasIndex()) {
        throw std::logic_error("the configuration archive's index did not arrive");
    }
    return *pSlot;
}

void ConfigArchive::Release(int32_t group)
{
    m_heldBack.erase(group);
    m_loader.SetContainer(ARCHIVE, group, m_builder.GroupContainer(group));
    m_loader.Update();
}

} // namespace zun::testcontent
