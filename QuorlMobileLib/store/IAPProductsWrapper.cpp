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
    if (products.empty()) {
        if (m_onFailure) {
            m_onFailure(MakeMobileError(MobileErrorCode::NO_PRODUCTS));
        }
        return;
    }
    if (m_onSuccess) {
        m_onSuccess(products);
    }
}

void IAPProductsWrapper::RequestDidFailWithError(platform::ProductsRequest& request,
                                                 const platform::PlatformError& error)
{
    if (&request != m_pCurrent) {
        return;
    }
    m_pCurrent = nullptr;
    g_mobileLog.Warn("Product Request Status: %s", error.GetLocalizedDescription().c_str());
    if (m_onFailure) {
        m_onFailure(error);
    }
}

} // namespace zun
