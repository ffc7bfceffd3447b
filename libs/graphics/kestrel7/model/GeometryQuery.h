#pragma once
// A set of GPU queries a model can carry so that the geometry of its batch
// instances is drawn between query begin and end calls in the query depth
// pass: one query per instance, or ten in mode 1, where each instance's
// triangles are split into ten chunks with one query each.
//
// The queries come from a factory the scene layer gives (the render device's
// queries); a device that cannot create them leaves the set empty, and the
// instances then draw without queries. Drawing thread only.

#include "libs/graphics/kestrel7/model/GeometryBatchRenderer.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace zun {
class RenderContext;
}

namespace zun::graphics {

// One device query.
class GeometryQueryObject : public GeometryQuerySlot {
public:
    // Creates the query with the given type; false when the device cannot.
    virtual bool Create(int32_t type) = 0;
    virtual void Destroy() = 0;
};

class GeometryQuery {
public:
    static constexpr int32_t MODE_TEN_PER_OBJECT = 1;
    static constexpr uint32_t QUERIES_PER_CHUNKED_OBJECT = 10;

    using Factory = std::function<std::shared_ptr<GeometryQueryObject>()>;

    // `pContext` (may be null) gives the context reset id the queries belong to.
    GeometryQuery(int32_t mode, Factory factory, const RenderContext* pContext = nullptr);
    ~GeometryQuery();
    GeometryQuery(const GeometryQuery&) = delete;
    GeometryQuery& operator=(const GeometryQuery&) = delete;

    // (Re)creates the set for `maxQueryObjects` objects (above 0): true when
    // every query was created, else false with the set left empty.
    bool Create(uint32_t maxQueryObjects);

    // The query slots of object `index`: ten in mode 1, else one; none when
    // the set does not reach that far.
    std::span<GeometryQuerySlot* const> GetSlots(uint32_t index) const;

    int32_t GetMode() const { return m_mode; }
    size_t GetSize() const { return m_queries.size(); }
    uint64_t GetContextResetId() const { return m_contextResetId; }

private:
    void DestroyAll();
    void RefreshResetId();

    int32_t m_mode;
    Factory m_factory;
    const RenderContext* m_pContext;
    uint64_t m_contextResetId = 0;
    vmk::vector<std::shared_ptr<GeometryQueryObject>> m_queries;
    // The same queries as plain slots, for the renderer.
    vmk::vector<GeometryQuerySlot*> m_slots;
};

} // namespace zun::graphics
