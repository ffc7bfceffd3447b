#include "libs/xr4/Xr4WorkerMessages.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/constants/ModeGame.h"
#include "libs/vmk/Assert.h"

#include <cstring>

namespace zun {

namespace {

// A bounds-checked cursor over a message's bytes: a read past the end marks
// it failed and gives 0 or an empty view; views point into the message.
class Reader {
public:
    explicit Reader(const CheckedPacket& message) : m_pBytes(message.GetData()), m_size(message.GetSize()) {}

    bool HasFailed() const { return m_failed; }
    uint64_t GetRemaining() const { return m_size - m_pos; }

    std::span<const uint8_t> Take(uint64_t count)
    {
        if (m_failed || count > m_size - m_pos) {
            m_failed = true;
            m_pos = m_size;
            return {};
        }
        const std::span<const uint8_t> bytes(m_pBytes + m_pos, count);
        m_pos += count;
        return bytes;
    }
    uint8_t GetUInt8()
    {
        const std::span<const uint8_t> bytes = Take(1);
        return bytes.empty() ? 0 : bytes[0];
    }
    uint16_t GetUInt16()
    {
        const std::span<const uint8_t> bytes = Take(2);
        return bytes.empty() ? 0 : uint16_t((bytes[0] << 8) | bytes[1]);
    }
    uint32_t GetUInt32()
    {
        const std::span<const uint8_t> bytes = Take(4);
        return bytes.empty() ? 0
                             : (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
                                   uint32_t(bytes[3]);
    }
    // Up to the next NUL, which is consumed; a missing NUL fails.
    void GetCString(vmk::string& out)
    {
        if (m_failed) {
            out.clear();
            return;
        }
        const void* pEnd = memchr(m_pBytes + m_pos, 0, m_size - m_pos);
        if (pEnd == nullptr) {
            m_failed = true;
            m_pos = m_size;
            out.clear();
            return;
        }
        const uint64_t length = uint64_t(static_cast<const uint8_t*>(pEnd) - (m_pBytes + m_pos));
        out.assign(reinterpret_cast<const char*>(m_pBytes + m_pos), length);
        m_pos += length + 1;
    }

private:
    const uint8_t* m_pBytes;
    uint64_t m_size;
    uint64_t m_pos = 0;
    bool m_failed = false;
};

uint64_t StringSize(std::string_view text)
{
    return text.size() + 1;
}

void PutString(CheckedPacket& packet, std::string_view text)
{
    packet.PutCString(text.data(), uint32_t(text.size()));
}

vmk::shared_ptr<CheckedPacket> Finish(vmk::shared_ptr<CheckedPacket> packet)
{
    // Sized exactly: every byte written.
    ZUN_ASSERT(packet->GetPos() == packet->GetSize());
    packet->SetPos(0);
    return packet;
}

vmk::shared_ptr<CheckedPacket> AddressesMessage(Xr4MessageKind kind, std::string_view primaryAddress,
                                                std::string_view httpBaseAddress,
                                                std::string_view secondaryAddress, uint64_t extra)
{
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(1 + StringSize(primaryAddress) +
                                                             StringSize(httpBaseAddress) +
                                                             StringSize(secondaryAddress) + extra);
    packet->PutByte(uint8_t(kind));
    PutString(*packet, primaryAddress);
    PutString(*packet, httpBaseAddress);
    PutString(*packet, secondaryAddress);
    return packet;
}

bool ReadAddresses(Reader& reader, Xr4ConfigureTask& out)
{
    reader.GetCString(out.m_primaryAddress);
    reader.GetCString(out.m_httpBaseAddress);
    reader.GetCString(out.m_secondaryAddress);
    return !reader.HasFailed();
}

} // namespace

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeConfigureTask(std::string_view primaryAddress,
                                                                    std::string_view httpBaseAddress,
                                                                    std::string_view secondaryAddress,
                                                                    const ModeGame* pModeGame,
                                                                    std::span<const uint8_t> handshakeBlock,
                                                                    uint16_t wordCount)
{
    ZUN_ASSERT(pModeGame != nullptr);
    ZUN_ASSERT(handshakeBlock.size() <= MAX_HANDSHAKE_SIZE);
    vmk::shared_ptr<CheckedPacket> packet = AddressesMessage(
        Xr4MessageKind::CONFIGURE, primaryAddress, httpBaseAddress, secondaryAddress, 1 + 2 + handshakeBlock.size() + 2);
    packet->PutUInt8(uint8_t(pModeGame->id));
    packet->PutUInt16(uint16_t(handshakeBlock.size()));
    packet->PutBytes(handshakeBlock);
    packet->PutUInt16(wordCount);
    return Finish(std::move(packet));
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeChangeAddressesTask(std::string_view primaryAddress,
                                                                          std::string_view httpBaseAddress,
                                                                          std::string_view secondaryAddress)
{
    return Finish(AddressesMessage(Xr4MessageKind::CHANGE_ADDRESSES, primaryAddress, httpBaseAddress,
                                   secondaryAddress, 0));
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeMasterIndexTask(bool overHttp)
{
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(1);
    packet->PutByte(uint8_t(overHttp ? Xr4MessageKind::MASTER_INDEX_HTTP : Xr4MessageKind::MASTER_INDEX_TCP));
    return Finish(std::move(packet));
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeArchiveIndexTask(uint8_t archiveId, uint32_t crc,
                                                                       std::span<const uint8_t, 64> digest)
{
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(Xr4ArchiveIndexTask::SIZE);
    packet->PutByte(uint8_t(Xr4MessageKind::ARCHIVE_INDEX));
    packet->PutUInt8(archiveId);
    packet->Put<uint32_t>(crc);
    packet->PutBytes(digest.data(), digest.size());
    return Finish(std::move(packet));
}

bool Xr4WorkerMessages::ReadConfigureTask(const CheckedPacket& task, Xr4ConfigureTask& out)
{
    Reader reader(task);
    Xr4ConfigureTask read;
    if (reader.GetUInt8() != uint8_t(Xr4MessageKind::CONFIGURE) || !ReadAddresses(reader, read)) {
        return false;
    }
    read.m_modeGameId = reader.GetUInt8();
    const std::span<const uint8_t> handshake = reader.Take(reader.GetUInt16());
    read.m_handshakeBlock.assign(handshake.begin(), handshake.end());
    read.m_wordCount = reader.GetUInt16();
    if (reader.HasFailed()) {
        return false;
    }
    out = std::move(read);
    return true;
}

bool Xr4WorkerMessages::ReadChangeAddressesTask(const CheckedPacket& task, Xr4ConfigureTask& out)
{
    Reader reader(task);
    Xr4ConfigureTask read;
    if (reader.GetUInt8() != uint8_t(Xr4MessageKind::CHANGE_ADDRESSES) || !ReadAddresses(reader, read)) {
        return false;
    }
    out.m_primaryAddress = std::move(read.m_primaryAddress);
    out.m_httpBaseAddress = std::move(read.m_httpBaseAddress);
    out.m_secondaryAddress = std::move(read.m_secondaryAddress);
    return true;
}

bool Xr4WorkerMessages::ReadArchiveIndexTask(const CheckedPacket& task, Xr4ArchiveIndexTask& out)
{
    Reader reader(task);
    if (reader.GetUInt8() != uint8_t(Xr4MessageKind::ARCHIVE_INDEX)) {
        return false;
    }
    Xr4ArchiveIndexTask read;
    read.m_archiveId = reader.GetUInt8();
    read.m_crc = reader.GetUInt32();
    const std::span<const uint8_t> digest = reader.Take(Xr4ArchiveIndexTask::DIGEST_SIZE);
    if (reader.HasFailed()) {
        return false;
    }
    memcpy(read.m_digest, digest.data(), digest.size());
    out = read;
    return true;
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeTextResult(std::string_view text)
{
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(1 + StringSize(text));
    packet->PutByte(uint8_t(Xr4MessageKind::TEXT));
    PutString(*packet, text);
    return Finish(std::move(packet));
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeConnectionStatusResult(int32_t failureCount, int32_t status)
{
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(9);
    packet->PutByte(uint8_t(Xr4MessageKind::CONNECTION_STATUS));
    packet->PutInt32(failureCount);
    packet->PutInt32(status);
    return Finish(std::move(packet));
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeMasterIndexResult(bool overHttp,
                                                                        std::span<const uint8_t> container)
{
    if (container.size() > MAX_MASTER_INDEX_SIZE) {
        container = {};
    }
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(3 + container.size());
    packet->PutByte(uint8_t(overHttp ? Xr4MessageKind::MASTER_INDEX_HTTP : Xr4MessageKind::MASTER_INDEX_TCP));
    packet->PutUInt16(uint16_t(container.size()));
    packet->PutBytes(container);
    return Finish(std::move(packet));
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeArchiveIndexResult(uint8_t archiveId, Xr4IndexStatus status,
                                                                         std::span<const uint8_t> index)
{
    const bool ok = status == Xr4IndexStatus::OK;
    ZUN_ASSERT(index.size() <= UINT32_MAX);
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(3 + (ok ? 4 + index.size() : 0));
    packet->PutByte(uint8_t(Xr4MessageKind::ARCHIVE_INDEX));
    packet->PutUInt8(archiveId);
    packet->PutUInt8(uint8_t(status));
    if (ok) {
        packet->Put<uint32_t>(uint32_t(index.size()));
        packet->PutBytes(index);
    }
    return Finish(std::move(packet));
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerMessages::MakeGroupResult(uint8_t archiveId, int32_t groupId, bool urgent,
                                                                  Xr4GroupStatus status,
                                                                  std::span<const uint8_t> diskForm,
                                                                  std::span<const uint8_t> memoryForm)
{
    const bool ok = status == Xr4GroupStatus::OK;
    ZUN_ASSERT(diskForm.size() <= UINT32_MAX && memoryForm.size() <= UINT32_MAX);
    uint64_t size = GROUP_FAILURE_SIZE;
    if (ok) {
        size += 4 + diskForm.size() + (urgent ? 4 + memoryForm.size() : 0);
    }
    vmk::shared_ptr<CheckedPacket> packet = MakeSharedPacket(size);
    packet->PutByte(uint8_t(Xr4MessageKind::GROUP));
    packet->PutUInt8(archiveId);
    packet->PutInt32(groupId);
    packet->PutUInt8(urgent ? 1 : 0);
    packet->PutUInt8(uint8_t(status));
    if (ok) {
        packet->Put<uint32_t>(uint32_t(diskForm.size()));
        packet->PutBytes(diskForm);
        if (urgent) {
            packet->Put<uint32_t>(uint32_t(memoryForm.size()));
            packet->PutBytes(memoryForm);
        }
    }
    return Finish(std::move(packet));
}

bool Xr4WorkerMessages::ReadResult(const CheckedPacket& message, Xr4WorkerResult& out)
{
    Reader reader(message);
    Xr4WorkerResult read;
    read.m_kind = Xr4MessageKind(reader.GetUInt8());
    switch (read.m_kind) {
    case Xr4MessageKind::TEXT:
        reader.GetCString(read.m_text);
        break;
    case Xr4MessageKind::CONNECTION_STATUS:
        read.m_failureCount = int32_t(reader.GetUInt32());
        read.m_connectionStatus = int32_t(reader.GetUInt32());
        break;
    case Xr4MessageKind::MASTER_INDEX_TCP:
    case Xr4MessageKind::MASTER_INDEX_HTTP:
        read.m_masterIndex = reader.Take(reader.GetUInt16());
        break;
    case Xr4MessageKind::ARCHIVE_INDEX:
        read.m_archiveId = reader.GetUInt8();
        read.m_status = reader.GetUInt8();
        if (read.m_status == uint8_t(Xr4IndexStatus::OK)) {
            read.m_index = reader.Take(reader.GetUInt32());
        }
        break;
    case Xr4MessageKind::GROUP:
        read.m_archiveId = reader.GetUInt8();
        read.m_groupId = int32_t(reader.GetUInt32());
        read.m_urgent = reader.GetUInt8() != 0;
        read.m_status = reader.GetUInt8();
        if (read.m_status == uint8_t(Xr4GroupStatus::OK)) {
            read.m_diskForm = reader.Take(reader.GetUInt32());
            if (read.m_urgent) {
                read.m_memoryForm = reader.Take(reader.GetUInt32());
            }
        }
        break;
    default:
        // Kinds the provider does not handle; an empty message has none.
        break;
    }
    if (reader.HasFailed()) {
        return false;
    }
    out = std::move(read);
    return true;
}

} // namespace zun
