#pragma once
// Process-wide values of the ported client's shell: the keys it keeps in the
// platform key-value store, the random-identifier file and the folders of
// the install and of the signed-in account.

#include "libs/hal/file/File.h"
#include "libs/vmk/Containers.h"

#include <boost/static_string/static_string.hpp>

#include <memory>

namespace zun::tidemark {

// Key of the last login name; removed when the login details are cleared.
inline constexpr char LOGIN_NAME_KEY[] = "name";
// Key of the signed-in account's login-name hash, written by the login
// sequence and read back (default 0) by the title screen.
inline constexpr char LOGIN_MARKER_KEY[] = "vnndlrae";
// Key of a bool set to the members flag of the world switched to.
inline constexpr char MEMBERS_WORLD_KEY[] = "fhtagn";
// File name of the install's random-identifier file in the data folder.
inline constexpr char RANDOM_FILE_NAME[] = "random.dat";

constexpr size_t DATA_FOLDER_CAPACITY = 260;

// Last path element of the per-account data folder; the logout clears it.
extern vmk::string g_accountFolderName;
// The platform data folder, set by the client's initialisation.
extern boost::static_strings::static_string<DATA_FOLDER_CAPACITY> g_dataFolder;
// The open random-identifier file, or null; closed and freed at exit.
extern std::unique_ptr<File> g_pRandomFile;

} // namespace zun::tidemark
