// Launch arguments and launch URLs come from whoever starts the program: any
// bytes, any number of arguments, either form. The input is split at NUL
// bytes into the argument list.

#include "libs/framework/launcharguments/LaunchArguments.h"
#include "libs/vmk/Assert.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

class AcceptingClient final : public zun::GameClientInterface {
public:
    bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) override
    {
        ZUN_ASSERT(arguments.size() >= zun::LaunchArguments::NUM_LAUNCH_VALUES);
        // Reject the first offer now and then to run the retry.
        return (++m_calls & 1) == 0 || arguments.size() % 3 != 0;
    }
    void Init(zun::InputBase&) override {}

private:
    uint32_t m_calls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size && pieces.size() < 64; ++i) {
        if (pData[i] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(pData[i]));
        }
    }
    std::vector<const char*> argv;
    for (const std::string& piece : pieces) {
        argv.push_back(piece.c_str());
    }
    const zun::SystemInitParams params(static_cast<int32_t>(argv.size()), argv.data());
    const vmk::vector<vmk::string> list = zun::LaunchArguments::Build(params);
    ZUN_ASSERT(list.size() >= zun::LaunchArguments::NUM_LAUNCH_VALUES);
    ZUN_ASSERT(list.size() <= zun::LaunchArguments::NUM_LAUNCH_VALUES + argv.size());
    AcceptingClient client;
    zun::LaunchArguments::HandOver(client, list);
    return 0;
}
