#include "QuorlMobileLib/store/QuorlCategory.h"

#include "QuorlMobileLib/store/StoreModelReader.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zun {

QuorlCategory::QuorlCategory(int64_t categoryID, std::optional<vmk::string> name,
                             std::optional<vmk::string> imageCollapsed, std::optional<vmk::string> imageExpanded,
                             std::optional<vmk::string> shortDescription, std::optional<vmk::string> longDescription,
                             vmk::vector<vmk::shared_ptr<QuorlProduct>> products) :
    m_categoryID(categoryID),
    m_name(std::move(name)),
    m_imageCollapsed(std::move(imageCollapsed)),
    m_imageExpanded(std::move(imageExpanded)),
    m_shortDescription(std::move(shortDescription)),
    m_longDescription(std::move(longDescription)),
    m_products(std::move(products))
{
}

vmk::shared_ptr<QuorlCategory> QuorlCategory::initWithDictionary(const Json::Value& object)
{
    auto category = vmk::make_shared<QuorlCategory>();
    if (!object.isObject()) {
        return category;
    }
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string name = member.name();
        const char* pKey = name.c_str();
        if (name == "categoryID") {
            StoreModelReader::Integer(*member, category->m_categoryID, pKey);
        } else if (name == "name") {
            StoreModelReader::Text(*member, category->m_name, pKey);
        } else if (name == "imageCollapsed") {
            StoreModelReader::Text(*member, category->m_imageCollapsed, pKey);
        } else if (name == "imageExpanded") {
            StoreModelReader::Text(*member, category->m_imageExpanded, pKey);
        } else if (name == "shortDescription") {
            StoreModelReader::Text(*member, category->m_shortDescription, pKey);
        } else if (name == "longDescription") {
            StoreModelReader::Text(*member, category->m_longDescription, pKey);
        } else if (name == "products") {
            category->loadProductsFromArray(*member);
        } else {
            StoreModelReader::UnknownKey("Unknown Quorl Category Key: ", member);
        }
    }
    return category;
}

void QuorlCategory::loadProductsFromArray(const Json::Value& array)
{
    if (!array.isArray()) {
        return;
    }
    for (const Json::Value& element : array) {
        if (element.isObject()) {
            m_products.push_back(QuorlProduct::initProductFromDictionary(element));
        }
    }
}

void QuorlCategory::updateCategoryID()
{
    if (m_categoryID <= 0) {
        m_categoryID = 0;
        return;
    }
    // 2^(n-1) as a double, truncated to 32 bits with saturation.
    const double bit = std::ldexp(1.0, static_cast<int>(std::min<int64_t>(m_categoryID - 1, 2000)));
    m_categoryID = bit >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(static_cast<int32_t>(bit));
}

} // namespace zun
