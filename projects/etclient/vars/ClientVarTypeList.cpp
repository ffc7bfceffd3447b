#include "projects/etclient/vars/ClientVarTypeList.h"

#include "libs/constants/EncodeType.h"
#include "libs/constants/Priority.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "projects/etclient/vars/ClientVarType.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"

namespace zun {

namespace {

Xr4Archive MakeConfigArchiveDescriptor()
{
    Xr4Archive archive;
    archive.m_archiveId = ClientVarTypeList::CONFIG_ARCHIVE_ID;
    archive.m_pEncodeType = EncodeType::FromId(0);
    archive.m_pPreloadPriority = Priority::HIGH;
    archive.m_preloadPrioritySet = true;
    return archive;
}

} // namespace

ClientVarTypeList::ClientVarTypeList(const ModeGame* pGameMode, const Language* pLanguage,
                                     Xr4ResourceProvider* pProvider, tidemark::Xr4* pConfigArchive,
                                     const game::ConfigTypeDescriptor* pDescriptor)
    : ConfigTypeListWithLoader(pGameMode, pLanguage, pProvider, &GetConfigArchiveDescriptor(), pDescriptor,
                               &CreateClientVarType)
    , m_pConfigArchive(pConfigArchive)
    , m_group(pDescriptor->group)
{
    ZUN_ASSERT(pConfigArchive != nullptr);
}

ClientVarTypeList::~ClientVarTypeList() = default;

vmk::shared_ptr<ClientVarTypeList> ClientVarTypeList::Create(const ModeGame* pGameMode, const Language* pLanguage,
                                                             Xr4ResourceProvider* pProvider,
                                                             tidemark::Xr4* pConfigArchive,
                                                             const game::ConfigTypeDescriptor* pDescriptor)
{
    return vmk::make_shared<ClientVarTypeList>(pGameMode, pLanguage, pProvider, pConfigArchive, pDescriptor);
}

const Xr4Archive& ClientVarTypeList::GetConfigArchiveDescriptor()
{
    static const Xr4Archive s_archive = MakeConfigArchiveDescriptor();
    return s_archive;
}

vmk::shared_ptr<game::VarType> ClientVarTypeList::Get(int32_t id) const
{
    vmk::shared_ptr<CheckedPacket> file;
    if (m_pConfigArchive->GetFile(file, m_group, id, nullptr, false) != DataStatus::READY) {
        return {};
    }
    const uint8_t opcode = file->GetUInt8();
    if (file->HasFailed()) {
        game::ConfigLogWarning("ClientVarType %d: its file is empty", id);
        return {};
    }
    vmk::shared_ptr<game::VarType> record = CreateClientVarType(const_cast<ClientVarTypeList*>(this), id);
    const DataStatus* status = record->DecodeOpcode(*file, opcode);
    if (file->HasFailed()) {
        game::ConfigLogWarning("ClientVarType %d: opcode %u runs past the end of its file", id, unsigned(opcode));
        return {};
    }
    if (status != DataStatus::READY) {
        return {};
    }
    return record;
}

void BuildClientVarTypeLists(ClientVarTypeLists& lists, const ModeGame* pGameMode, const Language* pLanguage,
                             TidemarkXr4ResourceProvider* pProvider, tidemark::Xr4* pConfigArchive)
{
    if (!game::BaseVarType::AreCreated()) {
        game::BaseVarType::CreateAll();
    }
    if (!game::ScriptVarType::AreCreated()) {
        game::ScriptVarType::CreateAll();
    }
    using game::ConfigTypeDescriptor;
    namespace configtype = game::configtype;
    lists.m_list54 = ClientVarTypeList::Create(pGameMode, pLanguage, pProvider, pConfigArchive,
                                               ConfigTypeDescriptor::Get(configtype::VAR_LIST_54));
    lists.m_list47 = ClientVarTypeList::Create(pGameMode, pLanguage, pProvider, pConfigArchive,
                                               ConfigTypeDescriptor::Get(configtype::VAR_LIST_47));
}

} // namespace zun
