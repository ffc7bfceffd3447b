#pragma once
// The client's lists of variable types: configuration types 54 and 47,
// whose records are the files of groups 54 and 47 of the configuration
// archive (archive 2). Each is a configuration list with a loader over the
// client's resource provider, and also holds the legacy configuration
// archive, from which Get decodes one variable's type on demand; that is how
// the client reads the type of a typed variable the server sends (list 47).
// The client never steps the loaders; they work (the provider answers
// FindIndex) for whoever does.
//
// Built by the loading stage once the configuration archive holds every
// group (BuildClientVarTypeLists); logic thread only. The archive
// descriptor the lists read is a process-wide constant.

#include "libs/game/kestrel5/config/ConfigTypeListWithLoader.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class TidemarkXr4ResourceProvider;

namespace tidemark {
class Xr4;
} // namespace tidemark

class ClientVarTypeList final : public game::ConfigTypeListWithLoader<game::VarType> {
public:
    static constexpr int32_t CONFIG_ARCHIVE_ID = 2;

    // The provider must hold archive 2's index (see ConfigTypeList).
    ClientVarTypeList(const ModeGame* pGameMode, const Language* pLanguage, Xr4ResourceProvider* pProvider,
                      tidemark::Xr4* pConfigArchive, const game::ConfigTypeDescriptor* pDescriptor);
    ~ClientVarTypeList() override;

    // The list and its control block in one heap block.
    static vmk::shared_ptr<ClientVarTypeList> Create(const ModeGame* pGameMode, const Language* pLanguage,
                                                     Xr4ResourceProvider* pProvider, tidemark::Xr4* pConfigArchive,
                                                     const game::ConfigTypeDescriptor* pDescriptor);

    // The descriptor of the configuration archive: id 2, preload priority
    // HIGH (set), encode type 0.
    static const Xr4Archive& GetConfigArchiveDescriptor();

    // The variable type of `id`, decoded from its file's first opcode only
    // (no PostDecode): a new record on every call, no cache. Empty when the
    // file is not ready or missing (the caller asks again with the next
    // message), empty, or starts with an opcode other than 1, 2 or 10 or
    // one whose operand is cut short or unusable.
    vmk::shared_ptr<game::VarType> Get(int32_t id) const;

    tidemark::Xr4* GetConfigArchive() const { return m_pConfigArchive; }
    int32_t GetGroup() const { return m_group; }

private:
    tidemark::Xr4* m_pConfigArchive;
    int32_t m_group;
};

// The client's two variable lists.
struct ClientVarTypeLists {
    vmk::shared_ptr<ClientVarTypeList> m_list54;
    vmk::shared_ptr<ClientVarTypeList> m_list47;
};

// What the loading stage does once the configuration archive reports every
// group ready: makes the base kinds and script variable types when they do
// not exist yet, then builds list 54 and list 47, replacing (and letting go)
// the lists held before.
void BuildClientVarTypeLists(ClientVarTypeLists& lists, const ModeGame* pGameMode, const Language* pLanguage,
                             TidemarkXr4ResourceProvider* pProvider, tidemark::Xr4* pConfigArchive);

} // namespace zun
