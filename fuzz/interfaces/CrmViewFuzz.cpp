// CRM view documents from any bytes: the document is read as the view's
// data, then the server action, the server target and the address are
// made from it.
//
// Nothing may stop; the payloads are those of the number parameters, and an
// address is either empty or an http or https address of bounded length
// without control characters.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using zun::fuzz::Check;
using zun::tidemark::CRMViewHandler;

bool IsWebAddress(std::string_view url)
{
    const auto starts = [url](std::string_view prefix) {
        if (url.size() < prefix.size()) {
            return false;
        }
        for (size_t i = 0; i < prefix.size(); ++i) {
            const char c = url[i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::tidemark::SetInterfaceLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    CRMViewHandler handler;
    handler.ReadDocument(reinterpret_cast<const char*>(pData), size);
    handler.PrepareServerAction();
    for (int32_t i = 0; i < CRMViewHandler::MAX_ACTION_PAYLOADS; ++i) {
        handler.GetActionPayload(i);
    }
    handler.GetServerTarget();
    handler.SetServerTarget(handler.GetEndpoint(), 7);
    Check(handler.GetServerTarget() == 7);
    const vmk::string url = handler.BuildUrl();
    if (!url.empty()) {
        Check(IsWebAddress(url));
        Check(url.size() <= CRMViewHandler::MAX_URL_LENGTH);
        for (char c : url) {
            Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        }
    }
    return 0;
}
