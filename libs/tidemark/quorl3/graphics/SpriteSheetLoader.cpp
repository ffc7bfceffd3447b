#include "libs/tidemark/quorl3/graphics/SpriteSheetLoader.h"

#include "libs/bytepacking/Packet.h"
#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"

#include <cstdio>

namespace zun::tidemark {

const DataStatus* SpriteSheetLoader::Load(Xr4& archive, int32_t groupId, int32_t fileId, SpriteSheet& sheet)
{
    sheet.Clear();
    vmk::shared_ptr<CheckedPacket> file;
    const DataStatus* pStatus = archive.GetFile(file, groupId, fileId);
    if (pStatus != DataStatus::READY) {
        return pStatus;
    }
    if (!file) {
        return DataStatus::MISSING;
    }
    char name[64];
    snprintf(name, sizeof(name), "sprites %d/%d/%d", archive.GetArchiveId(), groupId, fileId);
    const std::span<const uint8_t> bytes(file->GetData(), file->GetSize());
    return sheet.Decode(bytes, name) ? DataStatus::READY : DataStatus::MISSING;
}

const DataStatus* SpriteSheetLoader::FindNamed(Xr4& archive, std::string_view groupName, std::string_view fileName,
                                               int32_t& groupId, int32_t& fileId)
{
    groupId = archive.GetGroupId(groupName);
    fileId = groupId >= 0 ? archive.GetFileId(groupId, fileName) : -1;
    if (groupId < 0 || fileId < 0) {
        return archive.HasIndex() ? DataStatus::MISSING : archive.GetIndexStatus();
    }
    return DataStatus::READY;
}

const DataStatus* SpriteSheetLoader::LoadByName(Xr4& archive, std::string_view groupName, std::string_view fileName,
                                                SpriteSheet& sheet)
{
    sheet.Clear();
    int32_t groupId = -1;
    int32_t fileId = -1;
    const DataStatus* pStatus = FindNamed(archive, groupName, fileName, groupId, fileId);
    if (pStatus != DataStatus::READY) {
        return pStatus;
    }
    return Load(archive, groupId, fileId, sheet);
}

} // namespace zun::tidemark
