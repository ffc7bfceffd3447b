#pragma once
// The fixed pools the runtime model takes its objects from, so that building
// models does not go to the general heap: models, batches and particle
// sources as shared objects, batch instances as pooled unique objects. A full
// pool serves further objects from the heap and counts them; creation never
// fails.
//
// The capacities are fixed here per type; the creating unit instantiates the
// pool, so a program only reserves the pools it uses.

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <utility>

namespace zun::graphics {

class BillboardBatch;
class BillboardBatchInstance;
class GeometryBatch;
class GeometryBatchInstance;
class Model;
class ModelParticleSource;

// Pool capacity per pooled type; a type without one is not pooled.
template <class T>
struct ModelPoolCapacity;
template <>
struct ModelPoolCapacity<Model> {
    static constexpr int VALUE = 3072;
};
template <>
struct ModelPoolCapacity<GeometryBatchInstance> {
    static constexpr int VALUE = 10240;
};
template <>
struct ModelPoolCapacity<BillboardBatchInstance> {
    static constexpr int VALUE = 640;
};
template <>
struct ModelPoolCapacity<GeometryBatch> {
    static constexpr int VALUE = 15360;
};
template <>
struct ModelPoolCapacity<BillboardBatch> {
    static constexpr int VALUE = 512;
};
template <>
struct ModelPoolCapacity<ModelParticleSource> {
    static constexpr int VALUE = 768;
};

} // namespace zun::graphics

namespace zun {

// The model unit's pools make their storage on first use: the client
// registers them but never builds a model.
#define ZUN_MODEL_POOL_ON_FIRST_USE(TYPE)                                        \
    template <>                                                                  \
    struct PoolStorageOnFirstUse<TYPE, graphics::ModelPoolCapacity<TYPE>::VALUE> { \
        static constexpr bool VALUE = true;                                      \
    };
ZUN_MODEL_POOL_ON_FIRST_USE(graphics::Model)
ZUN_MODEL_POOL_ON_FIRST_USE(graphics::GeometryBatch)
ZUN_MODEL_POOL_ON_FIRST_USE(graphics::GeometryBatchInstance)
ZUN_MODEL_POOL_ON_FIRST_USE(graphics::BillboardBatch)
ZUN_MODEL_POOL_ON_FIRST_USE(graphics::BillboardBatchInstance)
ZUN_MODEL_POOL_ON_FIRST_USE(graphics::ModelParticleSource)
#undef ZUN_MODEL_POOL_ON_FIRST_USE

} // namespace zun

namespace zun::graphics {

class ModelPools {
public:
    // Renderer shutdown, while the render context still lives: every pooled
    // geometry and billboard batch releases its GPU objects, so that the
    // pools' destruction at exit makes no GL call.
    static void ReleaseGPUResources();

    // A pooled shared object (models, batches, particle sources).
    template <class T, class... Args>
    static vmk::shared_ptr<T> CreateShared(Args&&... args)
    {
        return MakeSharedPool<T, ModelPoolCapacity<T>::VALUE>::Create(std::forward<Args>(args)...);
    }

    // A pooled unique object (batch instances); the handle gives it back to
    // the pool, or to the heap when it came from there.
    template <class T, class... Args>
    static vmk::unique_ptr<T> CreateUnique(Args&&... args)
    {
        return MakeUniquePool<T, ModelPoolCapacity<T>::VALUE>::Create(std::forward<Args>(args)...);
    }
};

} // namespace zun::graphics
