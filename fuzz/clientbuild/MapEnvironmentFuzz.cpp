// Any bytes as a map square's environment record, at an offset the first
// byte picks: the record is taken whole or refused, and fills at most the
// square's tiles inside the area.

#include "fuzz/FuzzCheck.h"
#include "projects/etclient/clientbuild/ClientBuild.h"

#include <cstdint>

using zun::CheckedPacket;
using zun::ClientBuild;
using zun::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::g_mapBuildWarnings.SetSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int32_t offset = int32_t(pData[0]) - 100;
    CheckedPacket packet(pData + 1, size - 1);
    ClientBuild::BeginBuild();
    ClientBuild::LoadEnvironmentSquare(packet, offset, -offset);
    Check(packet.GetPos() <= packet.GetSize());
    const float alpha = ClientBuild::GetTileSkyColour(0, 50, 50)[3];
    Check(alpha == 0.0f || alpha == 1.0f);
    Check(ClientBuild::GetTileFogDistance(3, 103, 0) <= 255);
    return 0;
}
