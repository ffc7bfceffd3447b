#pragma once
// Stand-in for the store's products request: asks for a set of product
// identifiers and answers its delegate on the main thread, later, with the
// products the store knows (in the order the identifiers were given; the
// unknown ones are simply absent) or with an error. The store's catalogue
// and its failures are set by tests (SetStoreProducts, SetNextError).
//
// The request keeps itself alive until it has answered; the delegate is
// held weakly, as the platform holds it. Main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/storekit/StoreProduct.h"

#include <optional>

namespace zun::platform {

class ProductsRequest;

class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void ProductsRequestDidReceiveResponse(ProductsRequest& request,
                                                   const vmk::vector<StoreProductRef>& products) = 0;
    virtual void RequestDidFailWithError(ProductsRequest& request, const PlatformError& error) = 0;
};

class ProductsRequest : public vmk::enable_shared_from_this<ProductsRequest> {
public:
    explicit ProductsRequest(vmk::vector<vmk::string> productIdentifiers);

    void SetDelegate(vmk::weak_ptr<ProductsRequestDelegate> delegate) { m_delegate = std::move(delegate); }
    void Start();

    const vmk::vector<vmk::string>& GetProductIdentifiers() const { return m_productIdentifiers; }

    // The products the store sells; replaces the earlier list.
    static void SetStoreProducts(vmk::vector<StoreProduct> products);
    // The next request fails with this error (once).
    static void SetNextError(PlatformError error);
    // The identifier sets asked so far, and forgetting them.
    static vmk::vector<vmk::vector<vmk::string>> GetRequestsMade();
    static void Reset();

private:
    vmk::vector<vmk::string> m_productIdentifiers;
    vmk::weak_ptr<ProductsRequestDelegate> m_delegate;
};

} // namespace zun::platform
