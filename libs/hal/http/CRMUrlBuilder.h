#pragma once
// What an in-game message document asks of the interface component that
// shows it (the component's CRM view handler): the document's address, built
// from the caller's bytes.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class CRMUrlBuilder {
public:
    // Writes the document's URL into `url`; false when none can be built.
    virtual bool BuildUrl(vmk::string& url, const uint8_t* pBytes, uint32_t length) = 0;

protected:
    ~CRMUrlBuilder() = default;
};

// Optional: offered a fetched document before it is parsed.
class CRMResponseHandler {
public:
    // True when the handler took the response; the document is then ready
    // without being parsed.
    virtual bool HandleResponse(uint32_t length, const uint8_t* pBytes) = 0;

protected:
    ~CRMResponseHandler() = default;
};

} // namespace zun
