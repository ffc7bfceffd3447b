#include "platform/storekit/ProductsRequest.h"

#include "platform/dispatch/queue/MainQueue.h"

#include <mutex>
#include <utility>

namespace zun::platform {

namespace {

struct ProductsScript {
    std::mutex m_mutex;
    vmk::vector<StoreProduct> m_products;
    std::optional<PlatformError> m_nextError;
    vmk::vector<vmk::vector<vmk::string>> m_requests;
};

ProductsScript& Script()
{
    static ProductsScript s_script;
    return s_script;
}

} // namespace

ProductsRequest::ProductsRequest(vmk::vector<vmk::string> productIdentifiers) :
    m_productIdentifiers(std::move(productIdentifiers))
{
}

void ProductsRequest::Start()
{
    ProductsScript& script = Script();
    vmk::vector<StoreProductRef> found;
    std::optional<PlatformError> error;
    {
        std::lock_guard<std::mutex> lock(script.m_mutex);
        script.m_requests.push_back(m_productIdentifiers);
        error = std::move(script.m_nextError);
        script.m_nextError.reset();
        for (const vmk::string& identifier : m_productIdentifiers) {
            for (const StoreProduct& product : script.m_products) {
                if (product.m_productIdentifier == identifier) {
                    found.push_back(vmk::make_shared<const StoreProduct>(product));
                    break;
                }
            }
        }
    }
    DispatchToMain([self = shared_from_this(), found = std::move(found), error = std::move(error)] {
        const auto delegate = self->m_delegate.lock();
        if (!delegate) {
            return;
        }
        if (error) {
            delegate->RequestDidFailWithError(*self, *error);
        } else {
            delegate->ProductsRequestDidReceiveResponse(*self, found);
        }
    });
}

void ProductsRequest::SetStoreProducts(vmk::vector<StoreProduct> products)
{
    std::lock_guard<std::mutex> lock(Script().m_mutex);
    Script().m_products = std::move(products);
}

void ProductsRequest::SetNextError(PlatformError error)
{
    std::lock_guard<std::mutex> lock(Script().m_mutex);
    Script().m_nextError = std::move(error);
}

vmk::vector<vmk::vector<vmk::string>> ProductsRequest::GetRequestsMade()
{
    std::lock_guard<std::mutex> lock(Script().m_mutex);
    return Script().m_requests;
}

void ProductsRequest::Reset()
{
    std::lock_guard<std::mutex> lock(Script().m_mutex);
    Script().m_products.clear();
    Script().m_nextError.reset();
    Script().m_requests.clear();
}

} // namespace zun::platform
