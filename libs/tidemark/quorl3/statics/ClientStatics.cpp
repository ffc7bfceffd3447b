#include "libs/tidemark/quorl3/statics/ClientStatics.h"

namespace zun::tidemark {

vmk::string g_accountFolderName;
boost::static_strings::static_string<DATA_FOLDER_CAPACITY> g_dataFolder;
std::unique_ptr<File> g_pRandomFile;

} // namespace zun::tidemark
