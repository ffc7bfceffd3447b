#include "QuorlMobileLib/store/IAPProductsWrapper.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileLog.h"

namespace zun {

void IAPProductsWrapper::fetchCategories(const vmk::vector<vmk::string>& productIdentifiers, OnSuccess onSuccess,
                                         OnFailure onFailure)
{
    m_onSuccess = std::move(onSuccess);
    m_onFailure = std::move(onFailure);
    auto request = vmk::make_shared<platform::ProductsRequest>(productIdentifiers);
    m_pCurrent = request.get();
    request->SetDelegate(vmk::weak_ptr<platform::ProductsRequestDelegate>(shared_from_this()));
    request->Start();
}

void IAPProductsWrapper::ProductsRequestDidReceiveResponse(platform::ProductsRequest& request,
                                                           const vmk::vector<platform::StoreProductRef>& products)
{
    if (&request != m_pCurrent) {
        return;
    }
    m_pCurrent = nullptr;
    // The callbacks go once they answered: they may hold their caller.
    const OnSuccess onSuccess = std::move(m_onSuccess);
    const OnFailure onFailure = std::move(m_onFailure);
    m_onSuccess = nullptr;
    m_onFailure = nullptr;
    if (products.empty()) {
        if (onFailure) {
            onFailure(MakeMobileError(MobileErrorCode::NO_PRODUCTS));
        }
        return;
    }
    if (onSuccess) {
        onSuccess(products);
    }
}

void IAPProductsWrapper::RequestDidFailWithError(platform::ProductsRequest& request,
                                                 const platform::PlatformError& error)
{
    if (&request != m_pCurrent) {
        return;
    }
    m_pCurrent = nullptr;
    const OnFailure onFailure = std::move(m_onFailure);
    m_onSuccess = nullptr;
    m_onFailure = nullptr;
    g_mobileLog.Warn("Product Request Status: %s", error.GetLocalizedDescription().c_str());
    if (onFailure) {
        onFailure(error);
    }
}

} // namespace zun
