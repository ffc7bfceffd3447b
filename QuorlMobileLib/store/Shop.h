#pragma once
// The shop document of the billing service: the logo and background
// references and the categories in document order, each with its id turned
// into a bit value. Other keys are ignored.

#include "QuorlMobileLib/store/QuorlCategory.h"

namespace zun {

class Shop {
public:
    static vmk::shared_ptr<Shop> initShopWithDictionary(const Json::Value& object);

    const std::optional<vmk::string>& imageLogo() const { return m_imageLogo; }
    const std::optional<vmk::string>& imageBackground() const { return m_imageBackground; }
    vmk::vector<vmk::shared_ptr<QuorlCategory>>& quorlCategories() { return m_quorlCategories; }
    const vmk::vector<vmk::shared_ptr<QuorlCategory>>& quorlCategories() const { return m_quorlCategories; }

private:
    std::optional<vmk::string> m_imageLogo;
    std::optional<vmk::string> m_imageBackground;
    vmk::vector<vmk::shared_ptr<QuorlCategory>> m_quorlCategories;
};

} // namespace zun
