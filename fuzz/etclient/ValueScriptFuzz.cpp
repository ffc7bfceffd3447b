// Any bytes as the value scripts of an older-format component (a script
// count, then int32 words cut into that many scripts), run on a client with
// stats and variables the input sets. No script reads outside its words or
// the client's arrays, every script ends, and an index past the scripts
// answers -2.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using zun::fuzz::Check;

constexpr size_t MAX_SCRIPTS = 5;

zun::Client& SharedClient()
{
    static std::unique_ptr<zun::Client> pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices{});
    return *pClient;
}

int32_t WordAt(const uint8_t* pData, size_t at)
{
    return int32_t(uint32_t(pData[at]) << 24 | uint32_t(pData[at + 1]) << 16 | uint32_t(pData[at + 2]) << 8 |
                   uint32_t(pData[at + 3]));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The records a script reads (variable bits, objects) answer from an
    // archive without records, as after a load that found none.
    static zun::testcontent::ConfigArchive* s_pNoRecords = new zun::testcontent::ConfigArchive;
    const auto noRecords = s_pNoRecords->OpenLoaded();
    zun::tidemark::VarBitType::SetProvider(noRecords);
    zun::tidemark::ObjType::SetProvider(noRecords, nullptr, false, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    zun::Client& client = SharedClient();
    const size_t scripts = 1 + pData[0] % MAX_SCRIPTS;
    const size_t words = (size - 1) / 4;
    zun::tidemark::IfType component(0);
    component.m_conditionScripts.resize(scripts);
    for (size_t w = 0; w < words; ++w) {
        const int32_t word = WordAt(pData, 1 + w * 4);
        component.m_conditionScripts[w * scripts / (words == 0 ? 1 : words)].push_back(word);
        // The first words also set a variable each, so reads see values.
        if (w < 64) {
            client.GetVarpValues()[w] = word;
        }
    }
    for (size_t i = 0; i < scripts; ++i) {
        (void)client.RunComponentValueScript(component, int32_t(i));
    }
    Check(client.RunComponentValueScript(component, int32_t(scripts)) == -2);
    return 0;
}
