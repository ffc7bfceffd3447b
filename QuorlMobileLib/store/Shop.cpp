#include "QuorlMobileLib/store/Shop.h"

#include "QuorlMobileLib/store/StoreModelReader.h"

#include <cstring>

namespace zun {

namespace {

const Json::Value* ShopMember(const Json::Value& object, const char* pName)
{
    return object.find(pName, pName + std::strlen(pName));
}

} // namespace

vmk::shared_ptr<Shop> Shop::initShopWithDictionary(const Json::Value& object)
{
    auto shop = vmk::make_shared<Shop>();
    if (!object.isObject()) {
        return shop;
    }
    if (const Json::Value* pLogo = ShopMember(object, "imageLogo")) {
        StoreModelReader::Text(*pLogo, shop->m_imageLogo, "imageLogo");
    }
    if (const Json::Value* pBackground = ShopMember(object, "imageBackground")) {
        StoreModelReader::Text(*pBackground, shop->m_imageBackground, "imageBackground");
    }
    const Json::Value* pCategories = ShopMember(object, "categories");
    if (pCategories != nullptr && pCategories->isArray()) {
        for (const Json::Value& element : *pCategories) {
            if (!element.isObject()) {
                continue;
            }
            vmk::shared_ptr<QuorlCategory> category = QuorlCategory::initWithDictionary(element);
            category->updateCategoryID();
            shop->m_quorlCategories.push_back(std::move(category));
        }
    }
    return shop;
}

} // namespace zun
