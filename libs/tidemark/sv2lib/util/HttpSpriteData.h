#pragma once
// A picture fetched by URL for an interface component (a component's sprite
// URL, or an image of a CRM view document): the request while it runs, the
// decoded sprite once it has arrived. The component graphics keep these in
// a cache keyed by URL and ask GetStatus whenever the picture is needed;
// nothing is drawn until it answers READY. A MISSING picture stays missing;
// a new fetch needs a new object.
//
// Only http and https addresses are fetched; replies larger than
// MAX_RESPONSE_BYTES fail, and pictures count only as exactly "image/png"
// of at most MAX_SIDE pixels a side. The object lives on the logic thread,
// its request on the pool; dropping a running one cancels its transfer.

#include "libs/hal/http/HTTPRequest.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun::tidemark {

class HttpSpriteData {
public:
    static constexpr uint64_t MAX_RESPONSE_BYTES = 4ull << 20;
    static constexpr uint32_t MAX_SIDE = 2048;
    static constexpr uint32_t TIME_LIMIT_SECONDS = 20;
    static constexpr uint32_t STALL_LIMIT_SECONDS = 10;

    // Starts a GET of the address at once; an empty address or one that is
    // not http or https is never sent (the picture is missing).
    explicit HttpSpriteData(std::string_view url);
    // A request that has finished already (an image of a CRM document): the
    // picture is decoded now and the request is not kept.
    explicit HttpSpriteData(const HTTPRequest& completed);
    ~HttpSpriteData();
    HttpSpriteData(const HttpSpriteData&) = delete;
    HttpSpriteData& operator=(const HttpSpriteData&) = delete;

    // READY with a sprite; NOTLOADED while the request runs; MISSING when
    // nothing will come.
    const DataStatus* GetStatus();
    const vmk::shared_ptr<Sprite32>& GetSprite() const { return m_pSprite; }
    // Whether a request is still held (for the cache and the tests).
    bool HasRequest() const { return m_pRequest != nullptr; }

private:
    const DataStatus* Evaluate(const HTTPRequest& request);

    std::unique_ptr<HTTPRequest> m_pRequest;
    vmk::shared_ptr<Sprite32> m_pSprite;
};

} // namespace zun::tidemark
