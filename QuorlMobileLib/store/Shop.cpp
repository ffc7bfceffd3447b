#include "QuorlMobileLib/store/Shop.h"

#include "QuorlMobileLib/store/StoreModelReader.h"

namespace zun {

vmk::shared_ptr<Shop> Shop::initShopWithDictionary(const Json::Value& object)
{
    auto shop = vmk::make_shared<Shop>();
    if (!object.isObject()) {
        return shop;
    }
    if (const Json::Value* pLogo = object.find("imageLogo", "imageLogo" + 9)) {
        StoreModelReader::Text(*pLogo, shop->m_imageLogo, "imageLogo");
    }
    if (const Json::Value* pBackground = object.find("imageBackground", "imageBackground" + 15)) {
        StoreModelReader::Text(*pBackground, shop->m_imageBackground, "imageBackground");
    }
    const Json::Value* pCategories = object.find("categories", "categories" + 10);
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
