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

void Append(RecordWriter& record, const HeadbarFields& f)
{
    if (f.op1Value) {
        record.Op(1).U16(*f.op1Value);
    }
    if (f.sortOrder) {
        record.Op(2).U8(*f.sortOrder);
    }
    if (f.replacePriority) {
        record.Op(3).U8(*f.replacePriority);
    }
    if (f.fadeAtStart) {
        record.Op(4);
    }
    if (f.showCycles) {
        record.Op(5).U16(*f.showCycles);
    }
    if (f.op6Value) {
        record.Op(6).U8(*f.op6Value);
    }
    if (f.frontSprite) {
        record.Op(7).BigSmart(*f.frontSprite);
    }
    if (f.backSprite) {
        record.Op(8).BigSmart(*f.backSprite);
    }
    if (f.fadeStart) {
        record.Op(11).U16(*f.fadeStart);
    }
    if (f.width) {
        record.Op(14).U8(*f.width);
    }
    if (f.fillInset) {
        record.Op(15).U8(*f.fillInset);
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
