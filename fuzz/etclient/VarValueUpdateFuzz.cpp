// Any bytes as the payload of a typed variable update (kind 84), over a
// variable list served from memory: variables 0 to 3 hold one base kind
// each, 4 names no script type, the rest have no file. The promises: an
// id without a type comes back -1 with an empty value and nothing read past
// the id; a typed id holds a value of its kind unless the packet failed;
// the position never passes the payload.

#include "fuzz/FuzzCheck.h"
#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "projects/etclient/vars/ClientVarTypeList.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "projects/etclient/vars/VarValueUpdate.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <cstddef>
#include <cstdint>

namespace {

using zun::game::BaseVarType;
using zun::game::ScriptVarType;

const BaseVarType* const* Kinds()
{
    static const BaseVarType* s_kinds[4];
    return s_kinds;
}

uint8_t ScriptTypeOf(const BaseVarType* pBase)
{
    for (int32_t id = 0; id <= ScriptVarType::MAX_ID; ++id) {
        const ScriptVarType* pType = ScriptVarType::FromId(id);
        if (pType != nullptr && pType->baseType == pBase) {
            return static_cast<uint8_t>(id);
        }
    }
    abort();
}

const zun::ClientVarTypeList& FuzzList()
{
    static zun::ClientVarTypeLists* s_pLists = [] {
        BaseVarType::CreateAll();
        ScriptVarType::CreateAll();
        auto* pKinds = const_cast<const BaseVarType**>(Kinds());
        pKinds[0] = BaseVarType::INTEGER;
        pKinds[1] = BaseVarType::LONG;
        pKinds[2] = BaseVarType::STRING;
        pKinds[3] = BaseVarType::COORDFINE;
        zun::testcontent::ArchiveBuilder builder;
        for (int32_t id = 0; id < 4; ++id) {
            builder.AddFile(47, id, {1, ScriptTypeOf(pKinds[id]), 0});
        }
        builder.AddFile(47, 4, {1, 200, 0});
        auto* pLoader = new zun::testcontent::MemoryLoader;
        pLoader->AddArchive(2, builder);
        pLoader->SetMasterIndexFromIndexes();
        zun::tidemark::Xr4* pArchive = pLoader->Open(2);
        for (int tick = 0; tick < 4 && pArchive->RequestAllGroups() != zun::DataStatus::READY; ++tick) {
            pLoader->Update();
        }
        auto* pProvider = new zun::TidemarkXr4ResourceProvider(nullptr, pLoader);
        auto* pLists = new zun::ClientVarTypeLists;
        zun::BuildClientVarTypeLists(*pLists, zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, pProvider, pArchive);
        return pLists;
    }();
    return *s_pLists->m_list47;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    const zun::ClientVarTypeList& list = FuzzList();
    zun::tidemark::CheckedPacket p(pData, size);
    zun::VarValueUpdate update;
    update.m_value = zun::game::VarValue::OfInt(1);
    zun::DecodeVarValueUpdate(&list, update, p);
    Check(p.GetPos() <= size);
    if (update.m_id == -1) {
        Check(update.m_value.IsEmpty());
        Check(p.HasFailed() || p.GetPos() == 2);
        return 0;
    }
    Check(update.m_id >= 0 && update.m_id < 4);
    if (!p.HasFailed()) {
        Check(update.m_value.GetType() == Kinds()[update.m_id]);
    }
    return 0;
}
