#include "platform/storekit/AppStoreReceipt.h"

#include <mutex>

namespace zun::platform {

namespace {

std::mutex g_receiptMutex;
std::optional<vmk::vector<uint8_t>> g_receipt;

} // namespace

std::optional<vmk::vector<uint8_t>> ReadAppStoreReceipt()
{
    std::lock_guard<std::mutex> lock(g_receiptMutex);
    return g_receipt;
}

void SetAppStoreReceipt(std::optional<vmk::vector<uint8_t>> receipt)
{
    std::lock_guard<std::mutex> lock(g_receiptMutex);
    g_receipt = std::move(receipt);
}

} // namespace zun::platform
