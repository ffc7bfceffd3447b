// A shop document of 50 categories and 1000 products read into the store's
// models and joined with the platform store's 1000 products, against what a
// user would write by hand: JsonCpp's reader, plain structures and a hash
// join by product identifier.

#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/store/MobileBillingComms.h"
#include "QuorlMobileLib/store/MobilePayments.h"
#include "QuorlMobileLib/store/Shop.h"

#include <benchmark/benchmark.h>
#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int CATEGORIES = 50;
constexpr int PRODUCTS_PER_CATEGORY = 20;

std::string ProductId(int category, int product)
{
    return "com.example.quorl.store.c" + std::to_string(category) + ".p" + std::to_string(product);
}

const std::string& ShopDocument()
{
    static const std::string s_document = [] {
        std::string text = "{\n  \"imageBackground\" : \"https://images.example/background.png\",\n"
                           "  \"imageLogo\" : \"https://images.example/logo.png\",\n  \"categories\" : [\n";
        for (int c = 0; c < CATEGORIES; ++c) {
            text += "    {\n      \"categoryID\" : " + std::to_string(c % 31 + 1) + ",\n      \"name\" : \"Package " +
                    std::to_string(c) + "\",\n      \"imageCollapsed\" : \"https://images.example/c" +
                    std::to_string(c) + ".png\",\n      \"imageExpanded\" : \"https://images.example/e" +
                    std::to_string(c) + ".png\",\n      \"shortDescription\" : \"Everything a traveller needs\",\n"
                    "      \"longDescription\" : \"<p>Coins for the <b>market</b> and the <i>ferry</i>.</p>\",\n"
                    "      \"products\" : [\n";
            for (int p = 0; p < PRODUCTS_PER_CATEGORY; ++p) {
                text += "        { \"productId\" : \"" + ProductId(c, p) + "\", \"title\" : \"" +
                        std::to_string((p + 1) * 100) + "\", \"subtitle\" : \"coins\", \"recommended\" : " +
                        (p == 3 ? "true" : "false") + ", \"available\" : true }";
                text += p + 1 < PRODUCTS_PER_CATEGORY ? ",\n" : "\n";
            }
            text += "      ]\n    }";
            text += c + 1 < CATEGORIES ? ",\n" : "\n";
        }
        text += "  ]\n}\n";
        return text;
    }();
    return s_document;
}

// The platform store's answer, in another order than the document's.
const vmk::vector<zun::platform::StoreProductRef>& StoreProducts()
{
    static const vmk::vector<zun::platform::StoreProductRef> s_products = [] {
        vmk::vector<zun::platform::StoreProductRef> products;
        for (int c = CATEGORIES - 1; c >= 0; --c) {
            for (int p = 0; p < PRODUCTS_PER_CATEGORY; ++p) {
                auto product = vmk::make_shared<zun::platform::StoreProduct>();
                product->m_productIdentifier = ProductId(c, p).c_str();
                product->m_localizedTitle = std::to_string((p + 1) * 100).c_str();
                product->m_price = zun::platform::DecimalNumber(99 + 100 * p, -2);
                products.push_back(product);
            }
        }
        return products;
    }();
    return s_products;
}

void Ours(benchmark::State& state)
{
    const std::string& document = ShopDocument();
    const auto& storeProducts = StoreProducts();
    auto payments = vmk::make_shared<zun::MobilePayments>(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        Json::Value root;
        if (!zun::MobileJson::Parse(document.data(), document.size(), root)) {
            state.SkipWithError("parse failed");
            break;
        }
        zun::MobileBillingComms::RemoveNulls(root);
        const auto shop = zun::Shop::initShopWithDictionary(root);
        payments->mergeProductsFromApple(shop->quorlCategories(), storeProducts, true);
        benchmark::DoNotOptimize(payments->getCategories().data());
    }
    if (payments->getCategories().size() != CATEGORIES ||
        payments->getCategories().back()->products().size() != PRODUCTS_PER_CATEGORY) {
        state.SkipWithError("wrong join");
    }
}

// The hand-written version: the same fields into plain structures.
struct PlainProduct {
    std::string m_id;
    std::string m_title;
    std::string m_subtitle;
    bool m_recommended = false;
    bool m_available = false;
    const zun::platform::StoreProduct* m_pStore = nullptr;
};

struct PlainCategory {
    int64_t m_id = 0;
    std::string m_name;
    std::string m_imageCollapsed;
    std::string m_imageExpanded;
    std::string m_shortDescription;
    std::string m_longDescription;
    std::vector<PlainProduct> m_products;
};

void JsonCppAndHashJoin(benchmark::State& state)
{
    const std::string& document = ShopDocument();
    const auto& storeProducts = StoreProducts();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::vector<PlainCategory> categories;
    for (auto _ : state) {
        Json::Value root;
        std::string errors;
        if (!reader->parse(document.data(), document.data() + document.size(), &root, &errors)) {
            state.SkipWithError("parse failed");
            break;
        }
        std::unordered_map<std::string_view, const zun::platform::StoreProduct*> byId;
        byId.reserve(storeProducts.size());
        for (const auto& product : storeProducts) {
            byId.emplace(std::string_view(product->m_productIdentifier), product.get());
        }
        categories.clear();
        for (const Json::Value& category : root["categories"]) {
            PlainCategory plain;
            plain.m_id = category["categoryID"].asInt64();
            plain.m_name = category["name"].asString();
            plain.m_imageCollapsed = category["imageCollapsed"].asString();
            plain.m_imageExpanded = category["imageExpanded"].asString();
            plain.m_shortDescription = category["shortDescription"].asString();
            plain.m_longDescription = category["longDescription"].asString();
            for (const Json::Value& product : category["products"]) {
                const std::string id = product["productId"].asString();
                const auto found = byId.find(id);
                if (found == byId.end()) {
                    continue;
                }
                plain.m_products.push_back(PlainProduct{id, product["title"].asString(),
                                                        product["subtitle"].asString(),
                                                        product["recommended"].asBool(),
                                                        product["available"].asBool(), found->second});
            }
            if (!plain.m_products.empty()) {
                categories.push_back(std::move(plain));
            }
        }
        benchmark::DoNotOptimize(categories.data());
    }
    if (categories.size() != CATEGORIES) {
        state.SkipWithError("wrong join");
    }
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    benchmark::RegisterBenchmark("ShopDocumentMerge/ours", Ours)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ShopDocumentMerge/base:jsoncpp+hashjoin", JsonCppAndHashJoin)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

BENCHMARK_MAIN();
