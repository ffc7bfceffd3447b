// Reads the input as every kind of message between the archive provider and
// its worker: results, the group request and the configure and index tasks.
// Refusals are fine; reading outside the message or stopping is not, and
// every byte view a result hands out must lie inside the message.

#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"

#include <cstdint>
#include <cstdlib>

namespace {

void CheckInside(std::span<const uint8_t> view, const uint8_t* pData, size_t size)
{
    if (!view.empty() && (view.data() < pData || view.data() + view.size() > pData + size)) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const zun::CheckedPacket message(pData, size);
    const uint8_t* pBytes = message.GetData();
    zun::Xr4WorkerResult result;
    if (zun::Xr4WorkerMessages::ReadResult(message, result)) {
        CheckInside(result.m_masterIndex, pBytes, size);
        CheckInside(result.m_index, pBytes, size);
        CheckInside(result.m_diskForm, pBytes, size);
        CheckInside(result.m_memoryForm, pBytes, size);
    }
    zun::Xr4WorkerRequestMessage request;
    if (zun::Xr4WorkerRequestMessage::Deserialise(message, request) && request.m_archiveId >= 0 &&
        request.m_archiveId <= 255) {
        request.Serialise();
    }
    zun::Xr4ConfigureTask configure;
    zun::Xr4WorkerMessages::ReadConfigureTask(message, configure);
    zun::Xr4WorkerMessages::ReadChangeAddressesTask(message, configure);
    zun::Xr4ArchiveIndexTask index;
    zun::Xr4WorkerMessages::ReadArchiveIndexTask(message, index);
    return 0;
}
