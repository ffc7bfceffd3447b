// Loads the input as the client variables' preferences file. Loading never
// reads outside the bytes or stops; only persistent ids within the types
// take values; and what is saved then loads back and saves as the same
// bytes (after one pass, which turns the code page's undefined bytes into
// '?').

#include "projects/etclient/state/ClientVarValues.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using zun::ClientVarValues;
using zun::fuzz::Check;

// A folder without a "users" folder: the stores read no file of their own.
const std::string& Folder()
{
    static const zun::fuzz::RunFolder s_folder("quorl-fuzz-client-variables");
    return s_folder.Path();
}

std::unique_ptr<ClientVarValues> MakeStore()
{
    ClientVarValues::Layout layout;
    for (int32_t id = 0; id < 300; ++id) {
        layout.m_varFlags.push_back(id % 3 != 0 ? 1 : 0);
    }
    layout.m_clientStringCount = 2;
    for (int32_t id = 0; id < 40; ++id) {
        layout.m_arrayFlags.push_back(id % 2);
    }
    return std::make_unique<ClientVarValues>(std::move(layout), zun::FilePath(Folder().c_str()), "fuzz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    std::unique_ptr<ClientVarValues> pStore = MakeStore();
    pStore->Deserialise(pData, size);
    for (int32_t id = 0; id < 70000; id += id < 400 ? 1 : 997) {
        const bool persistent = id < 300 && id % 3 != 0;
        if (!persistent) {
            Check(pStore->GetInt(id) == -1 && pStore->GetString(id).empty());
        }
    }
    const vmk::vector<uint8_t> first = pStore->Serialise();
    std::unique_ptr<ClientVarValues> pSecond = MakeStore();
    Check(pSecond->Deserialise(first.data(), first.size()));
    const vmk::vector<uint8_t> second = pSecond->Serialise();
    std::unique_ptr<ClientVarValues> pThird = MakeStore();
    Check(pThird->Deserialise(second.data(), second.size()));
    Check(pThird->Serialise() == second);
    return 0;
}
