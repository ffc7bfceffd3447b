// Loads the input as the per-account preferences file, in the current
// format and as the legacy preferences file. Loading never reads outside
// the file or stops; the table holds at most 100 entries, none of key 0,
// and what is saved loads back as the same table.

#include "projects/etclient/preferences/ClientPreferences.h"

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using zun::FilePath;
using zun::tidemark::ClientPreferences;
using zun::fuzz::Check;

const std::string& Folder()
{
    static const zun::fuzz::RunFolder s_folder("quorl-fuzz-preferences");
    return s_folder.Path();
}

void Load(const std::string& name, const uint8_t* pData, size_t size)
{
    const std::string current = Folder() + "/preferences_totp.dat";
    unlink(current.c_str());
    const std::string path = Folder() + "/" + name;
    FILE* pFile = fopen(path.c_str(), "wb");
    Check(pFile != nullptr);
    Check(size == 0 || fwrite(pData, 1, size, pFile) == size);
    fclose(pFile);

    ClientPreferences preferences(FilePath(Folder().c_str()), "tidemark");
    Check(preferences.GetEntries().size() <= ClientPreferences::MAX_ENTRIES);
    Check(!preferences.FindEntry(0).has_value());
    Check(preferences.Save());
    ClientPreferences again(FilePath(Folder().c_str()), "tidemark");
    Check(again.GetEntries() == preferences.GetEntries());
    unlink(path.c_str());
    unlink(current.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::tidemark::g_dataFolder = (Folder() + "/").c_str();
    Load("preferences_totp.dat", pData, size);
    Load("quorl_tidemark_preferences.dat", pData, size);
    return 0;
}
