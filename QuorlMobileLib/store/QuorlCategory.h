#pragma once
// A category (package) of the shop document with its products. On the wire
// its id is the category number n (1, 2, 3 ...); the shop turns it into the
// bit value 2^(n-1), which the engine's category masks use.

#include "QuorlMobileLib/store/QuorlProduct.h"

namespace zun {

class QuorlCategory {
public:
    QuorlCategory() = default;
    // initWithName:name:imageCollapsed:imageExpanded:shortDescription:longDescription:products:
    QuorlCategory(int64_t categoryID, std::optional<vmk::string> name, std::optional<vmk::string> imageCollapsed,
                  std::optional<vmk::string> imageExpanded, std::optional<vmk::string> shortDescription,
                  std::optional<vmk::string> longDescription, vmk::vector<vmk::shared_ptr<QuorlProduct>> products);
    static vmk::shared_ptr<QuorlCategory> initWithDictionary(const Json::Value& object);

    int64_t categoryID() const { return m_categoryID; }
    const std::optional<vmk::string>& name() const { return m_name; }
    const std::optional<vmk::string>& imageCollapsed() const { return m_imageCollapsed; }
    const std::optional<vmk::string>& imageExpanded() const { return m_imageExpanded; }
    const std::optional<vmk::string>& shortDescription() const { return m_shortDescription; }
    const std::optional<vmk::string>& longDescription() const { return m_longDescription; }
    vmk::vector<vmk::shared_ptr<QuorlProduct>>& products() { return m_products; }
    const vmk::vector<vmk::shared_ptr<QuorlProduct>>& products() const { return m_products; }

    void setCategoryID(int64_t value) { m_categoryID = value; }
    void setName(std::optional<vmk::string> value) { m_name = std::move(value); }
    void setImageCollapsed(std::optional<vmk::string> value) { m_imageCollapsed = std::move(value); }
    void setImageExpanded(std::optional<vmk::string> value) { m_imageExpanded = std::move(value); }
    void setShortDescription(std::optional<vmk::string> value) { m_shortDescription = std::move(value); }
    void setLongDescription(std::optional<vmk::string> value) { m_longDescription = std::move(value); }
    void loadProductsFromArray(const Json::Value& array);

    // n becomes 2^(n-1): 0 for n of 0 or below, the largest 32-bit value
    // for n of 32 or more.
    void updateCategoryID();

private:
    int64_t m_categoryID = 0;
    std::optional<vmk::string> m_name;
    std::optional<vmk::string> m_imageCollapsed;
    std::optional<vmk::string> m_imageExpanded;
    std::optional<vmk::string> m_shortDescription;
    std::optional<vmk::string> m_longDescription;
    vmk::vector<vmk::shared_ptr<QuorlProduct>> m_products;
};

} // namespace zun
