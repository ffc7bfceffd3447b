#include "libs/xr4/Xr4WorkerRequestMessage.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/constants/EncodeType.h"
#include "libs/constants/Priority.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

namespace {

using RequestPool = MakeSharedPool<Xr4WorkerRequestMessage, Xr4WorkerRequestMessage::POOL_CAPACITY>;
[[maybe_unused]] const int g_requestPoolRegistered = RequestPool::RegisterThisSharedPool();

} // namespace

Xr4WorkerRequestMessage::Xr4WorkerRequestMessage()
    : m_pEncodeType(EncodeType::FromId(0))
    , m_pPriority(Priority::LOW)
{
}

vmk::shared_ptr<Xr4WorkerRequestMessage> Xr4WorkerRequestMessage::Create()
{
    return RequestPool::Create();
}

vmk::shared_ptr<CheckedPacket> Xr4WorkerRequestMessage::Serialise() const
{
    ZUN_ASSERT(m_archiveId >= 0 && m_archiveId <= 255);
    ZUN_ASSERT(m_digest.empty() || m_digest.size() == DIGEST_SIZE);
    const bool hasDigest = !m_digest.empty();
    vmk::shared_ptr<CheckedPacket> task = MakeSharedPacket(FIXED_SIZE + (hasDigest ? DIGEST_SIZE : 0));
    uint8_t flags = 0;
    flags |= m_overHttp ? FLAG_OVER_HTTP : 0;
    flags |= m_urgent ? FLAG_URGENT : 0;
    flags |= m_sent ? FLAG_SENT : 0;
    flags |= hasDigest ? FLAG_DIGEST : 0;
    flags |= m_diskFormat == Xr4DiskCacheFormat::SERVER_COMPRESSED ? FLAG_SERVER_COMPRESSED : 0;
    task->PutByte(KIND);
    task->PutUInt8(uint8_t(m_archiveId));
    task->PutInt32(m_groupId);
    task->PutInt32(m_fileCount);
    task->PutUInt8(uint8_t(m_pEncodeType->id));
    task->PutUInt8(flags);
    task->PutInt32(m_crc);
    task->PutInt32(m_version);
    task->PutUInt8(uint8_t(m_pPriority->id));
    if (hasDigest) {
        task->PutBytes(m_digest.data(), DIGEST_SIZE);
    }
    task->SetPos(0);
    return task;
}

bool Xr4WorkerRequestMessage::Deserialise(const CheckedPacket& task, Xr4WorkerRequestMessage& out)
{
    CheckedPacket reader(task.GetData(), task.GetSize());
    if (reader.GetUInt8() != KIND || reader.HasFailed()) {
        return false;
    }
    Xr4WorkerRequestMessage record;
    if (reader.GetRemaining() == 0) {
        out = record;
        return true;
    }
    record.m_archiveId = reader.GetUInt8();
    record.m_groupId = reader.GetInt32();
    record.m_fileCount = reader.GetInt32();
    record.m_pEncodeType = EncodeType::TryFromId(reader.GetUInt8());
    const uint8_t flags = reader.GetUInt8();
    record.m_crc = reader.GetInt32();
    record.m_version = reader.GetInt32();
    record.m_pPriority = Priority::TryFromId(reader.GetUInt8());
    if ((flags & FLAG_DIGEST) != 0) {
        record.m_digest.resize(DIGEST_SIZE);
        reader.GetBytes(record.m_digest.data(), DIGEST_SIZE);
    }
    if (reader.HasFailed() || record.m_pEncodeType == nullptr || record.m_pPriority == nullptr) {
        return false;
    }
    record.m_overHttp = (flags & FLAG_OVER_HTTP) != 0;
    record.m_urgent = (flags & FLAG_URGENT) != 0;
    record.m_sent = (flags & FLAG_SENT) != 0;
    record.m_diskFormat = (flags & FLAG_SERVER_COMPRESSED) != 0 ? Xr4DiskCacheFormat::SERVER_COMPRESSED
                                                                : Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    out = record;
    return true;
}

} // namespace zun
