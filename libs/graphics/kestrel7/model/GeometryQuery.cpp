#include "libs/graphics/kestrel7/model/GeometryQuery.h"

#include "libs/hal/render/RenderContext.h"
#include "libs/vmk/Assert.h"

#include <utility>

namespace zun::graphics {

GeometryQuery::GeometryQuery(int32_t mode, Factory factory, const RenderContext* pContext)
    : m_mode(mode)
    , m_factory(std::move(factory))
    , m_pContext(pContext)
{
}

GeometryQuery::~GeometryQuery()
{
    DestroyAll();
}

void GeometryQuery::DestroyAll()
{
    for (const auto& query : m_queries) {
        query->Destroy();
    }
    m_queries.clear();
    m_slots.clear();
}

void GeometryQuery::RefreshResetId()
{
    if (m_pContext != nullptr) {
        m_contextResetId = m_pContext->GetContextResetId();
    }
}

bool GeometryQuery::Create(uint32_t maxQueryObjects)
{
    ZUN_ASSERT_MSG(maxQueryObjects > 0, "maxQueryObjects > 0");
    DestroyAll();
    const uint32_t count = m_mode == MODE_TEN_PER_OBJECT ? maxQueryObjects * QUERIES_PER_CHUNKED_OBJECT
                                                         : maxQueryObjects;
    m_queries.reserve(count);
    m_slots.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<GeometryQueryObject> query = m_factory ? m_factory() : nullptr;
        if (query == nullptr) {
            DestroyAll();
            RefreshResetId();
            return false;
        }
        m_queries.push_back(query);
        m_slots.push_back(query.get());
        if (!query->Create(m_mode)) {
            DestroyAll();
            RefreshResetId();
            return false;
        }
    }
    RefreshResetId();
    return true;
}

std::span<GeometryQuerySlot* const> GeometryQuery::GetSlots(uint32_t index) const
{
    const size_t perObject = m_mode == MODE_TEN_PER_OBJECT ? QUERIES_PER_CHUNKED_OBJECT : 1;
    const size_t first = size_t(index) * perObject;
    if (first + perObject > m_slots.size()) {
        return {};
    }
    return std::span<GeometryQuerySlot* const>(m_slots.data() + first, perObject);
}

} // namespace zun::graphics
