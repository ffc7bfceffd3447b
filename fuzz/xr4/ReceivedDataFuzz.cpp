// Runs the archive worker's checks and conversions over a reply from the
// input. The expected CRC (and digest, when the input asks for one) is
// computed from the reply itself, so that the fuzzer reaches decompression,
// the group layout and the PNG conversion. Every reply must be answered with
// exactly one result that reads back; nothing may stop.
//
// Input: mode (1 byte: bit 0 urgent, bit 1 index rather than group, bit 2
// digest, bit 3 server-compressed, bit 4 wrong CRC); file count (1 byte);
// encode type id (1 byte, modulo 5); the rest is the reply's container.

#include "libs/codec/Crc32.h"
#include "libs/constants/EncodeType.h"
#include "libs/constants/Priority.h"
#include "libs/crypto/Whirlpool.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"
#include "libs/xr4/worker/Xr4WorkerThread.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::SetXr4LogSink(&Quiet);
    if (size < 3) {
        return 0;
    }
    const uint8_t mode = pData[0];
    const bool urgent = (mode & 1) != 0;
    const bool index = (mode & 2) != 0;
    const bool digest = (mode & 4) != 0;
    const bool wrongCrc = (mode & 16) != 0;
    const zun::EncodeType* pEncodeType = zun::EncodeType::TryFromId(pData[2] % 5);
    // Mipped content cannot be server-compressed: the settings never ask it.
    const bool serverCompressed = (mode & 8) != 0 && pEncodeType != zun::EncodeType::PNG_MIPPED;
    const std::span<const uint8_t> container(pData + 3, size - 3);

    uint8_t whirlpool[zun::Whirlpool::DIGEST_BYTES];
    zun::Whirlpool hash;
    hash.Init();
    hash.Add(container.data(), uint64_t(container.size()) * 8);
    hash.Finalize(whirlpool);
    const uint32_t crc = zun::Crc32(container.data(), container.size()) ^ (wrongCrc ? 1u : 0u);

    int results = 0;
    zun::Xr4WorkerThread worker;
    worker.SetResultSink([&](vmk::shared_ptr<zun::CheckedPacket> packet) {
        zun::Xr4WorkerResult result;
        if (!zun::Xr4WorkerMessages::ReadResult(*packet, result)) {
            abort();
        }
        ++results;
    });
    if (index) {
        zun::Xr4ArchiveIndexTask task;
        task.m_archiveId = 3;
        task.m_crc = crc;
        memcpy(task.m_digest, whirlpool, sizeof(whirlpool));
        worker.OnIndexReceived(3, container, zun::Xr4WorkerThread::MakeIndexUserData(task));
    } else {
        zun::Xr4WorkerRequestMessage request;
        request.m_archiveId = 3;
        request.m_groupId = 11;
        request.m_fileCount = pData[1];
        request.m_pEncodeType = pEncodeType;
        request.m_urgent = urgent;
        request.m_crc = int32_t(crc);
        request.m_diskFormat = serverCompressed ? zun::Xr4DiskCacheFormat::SERVER_COMPRESSED
                                                : zun::Xr4DiskCacheFormat::ZLIB_COMPRESSED;
        if (digest) {
            request.m_digest.assign(whirlpool, whirlpool + sizeof(whirlpool));
        }
        vmk::vector<uint8_t> reply(container.begin(), container.end());
        reply.insert(reply.end(), {0, 0});
        worker.OnGroupReceived(3, 11, reply, zun::Xr4WorkerThread::MakeGroupUserData(request), urgent);
    }
    if (results != 1) {
        abort();
    }
    return 0;
}
