#pragma once
// Small pieces the World's tests share: a model that only answers what it
// is, a flat height map and typecodes.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"

#include <cstdint>
#include <vector>

namespace worldtest {

// An entity that is neither lit nor unlit: what the scene stores without
// looking inside.
class PlainModel final : public zun::tidemark::ModelSource {
public:
    explicit PlainModel(int32_t height = 100) { m_height = height; }
    vmk::shared_ptr<zun::tidemark::ModelLit> GetModel() override { return {}; }
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return false; }
};

inline vmk::shared_ptr<zun::tidemark::ModelSource> Model(int32_t height = 100)
{
    return vmk::static_pointer_cast<zun::tidemark::ModelSource>(vmk::make_shared<PlainModel>(height));
}

inline uint64_t LocCode(int32_t x, int32_t z, int32_t id)
{
    return zun::tidemark::TypeCode::MakeLoc(x, z, 0, false, id, 2);
}

inline uint64_t NpcCode(int32_t id)
{
    return zun::tidemark::TypeCode::Make(0, 0, 0, zun::tidemark::TypeCode::KIND_NPC, false, id);
}

// Corner heights of levels x (size + 1) x (size + 1), all `height`.
inline std::vector<int32_t> FlatHeights(int32_t levels, int32_t size, int32_t height = 0)
{
    return std::vector<int32_t>(size_t(levels) * size_t(size + 1) * size_t(size + 1), height);
}

} // namespace worldtest
