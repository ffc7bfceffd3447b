#pragma once
// Asks the platform store for the products of a set of identifiers. No
// known product is failure 1408; the store's request error is handed on
// with one log line. A new request replaces the callbacks of the previous
// one, whose answer is then dropped. Held in a shared pointer (the request
// holds it weakly). Main thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/storekit/ProductsRequest.h"

#include <functional>

namespace zun {

class IAPProductsWrapper final : public platform::ProductsRequestDelegate,
                                 public vmk::enable_shared_from_this<IAPProductsWrapper> {
public:
    using OnSuccess = std::function<void(const vmk::vector<platform::StoreProductRef>& products)>;
    using OnFailure = std::function<void(const platform::PlatformError& error)>;

    void fetchCategories(const vmk::vector<vmk::string>& productIdentifiers, OnSuccess onSuccess, OnFailure onFailure);

    void ProductsRequestDidReceiveResponse(platform::ProductsRequest& request,
                                           const vmk::vector<platform::StoreProductRef>& products) override;
    void RequestDidFailWithError(platform::ProductsRequest& request, const platform::PlatformError& error) override;

private:
    OnSuccess m_onSuccess;
    OnFailure m_onFailure;
    // The request whose answer counts.
    const platform::ProductsRequest* m_pCurrent = nullptr;
};

} // namespace zun
