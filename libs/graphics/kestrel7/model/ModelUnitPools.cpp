// The object pools of the model and texture unit, registered before main so
// that the registry lists them and the shutdown check covers them. Their
// storage is made when the first object is created (a program that never
// builds a model reserves none). Each explicit instantiation runs its pool's
// registration from a static initialiser.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/graphics/kestrel7/model/ModelUnitPools.h"

namespace zun {

template class MakeSharedPool<graphics::GeometryBatch, graphics::ModelPoolCapacity<graphics::GeometryBatch>::VALUE>;
template class MakeUniquePool<graphics::GeometryBatchInstance,
                              graphics::ModelPoolCapacity<graphics::GeometryBatchInstance>::VALUE>;
template class MakeSharedPool<graphics::BillboardBatch, graphics::ModelPoolCapacity<graphics::BillboardBatch>::VALUE>;
template class MakeUniquePool<graphics::BillboardBatchInstance,
                              graphics::ModelPoolCapacity<graphics::BillboardBatchInstance>::VALUE>;
template class MakeSharedPool<graphics::ModelParticleSource,
                              graphics::ModelPoolCapacity<graphics::ModelParticleSource>::VALUE>;
template class MakeSharedPool<Packet, graphics::MODEL_UNIT_PACKET_POOL_CAPACITY>;

} // namespace zun
