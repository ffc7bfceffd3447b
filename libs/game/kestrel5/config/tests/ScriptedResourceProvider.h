#pragma once
// A resource provider for tests of the configuration lists: it holds one
// index (built from a table of group file counts and holes) and files by
// (group, file), and answers as a test scripts it. Index answers follow
// `indexStatus`; a file's answers are taken from its script, one per
// request, the last one repeating (READY hands out the file's bytes). Every
// GetFile is recorded.

#include "libs/constants/Priority.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "libs/xr4/index/Xr4Index.h"

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace zun::game::testing_config {

struct ScriptedFileRequest {
    int32_t archive = 0;
    int32_t group = 0;
    int32_t file = 0;
    const Priority* pPriority = nullptr;
    bool urgent = false;
    bool eraseAfter = false;
    bool wait = false;
};

class ScriptedResourceProvider final : public Xr4ResourceProvider {
public:
    ScriptedResourceProvider() : Xr4ResourceProvider(Config{}) {}

    // Group g gets fileCounts[g] slots (0: the group is absent); `holes`
    // lists (group, file) pairs that the index lacks.
    void SetIndex(const std::vector<uint16_t>& fileCounts,
                  const std::vector<std::pair<uint32_t, uint32_t>>& holes = {})
    {
        Xr4Index::Tables tables;
        const uint64_t size = fileCounts.size();
        tables.m_groupCrcs.assign(size, 0);
        tables.m_groupVersions.assign(size, -1);
        tables.m_groupFileCounts.assign(size, 0);
        for (uint32_t g = 0; g < size; ++g) {
            if (fileCounts[g] == 0) {
                continue;
            }
            tables.m_groupIds.push_back(g);
            tables.m_groupNameHashes.push_back(0);
            tables.m_groupVersions[g] = 1;
            tables.m_groupFileCounts[g] = fileCounts[g];
        }
        if (!holes.empty()) {
            tables.m_missingFiles.resize(size);
            std::map<uint32_t, uint16_t> holesPerGroup;
            for (const auto& [group, file] : holes) {
                tables.m_missingFiles[group].emplace(file, holesPerGroup[group]++);
                --tables.m_groupFileCounts[group];
            }
        }
        m_index = Xr4Index(std::move(tables));
    }

    // The file's bytes and its answers, one per request (default: READY).
    void SetFile(int32_t group, int32_t file, std::vector<uint8_t> bytes,
                 std::deque<const DataStatus*> answers = {DataStatus::READY})
    {
        m_files[{group, file}] = File{std::move(bytes), std::move(answers)};
    }

    const DataStatus* GetIndex(const Xr4Index*& pIndex, const Xr4Archive&) override
    {
        ++m_indexRequests;
        if (indexStatus == DataStatus::READY) {
            pIndex = &m_index;
        }
        return indexStatus;
    }
    const DataStatus* FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override
    {
        pIndex = nullptr;
        return GetIndex(pIndex, archive);
    }
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                              int32_t file, const Priority* pPriority, bool urgent, bool eraseAfter,
                              bool wait) override
    {
        requests.push_back({archive.m_archiveId, group, file, pPriority, urgent, eraseAfter, wait});
        const auto found = m_files.find({group, file});
        if (found == m_files.end()) {
            return DataStatus::MISSING;
        }
        File& entry = found->second;
        const DataStatus* answer = entry.answers.front();
        if (entry.answers.size() > 1) {
            entry.answers.pop_front();
        }
        if (answer == DataStatus::READY) {
            bytes = vmk::make_shared<CheckedPacket>(entry.bytes.data(), entry.bytes.size());
        }
        return answer;
    }

    // Requests for one (group, file) so far.
    int32_t CountRequests(int32_t group, int32_t file) const
    {
        int32_t count = 0;
        for (const ScriptedFileRequest& request : requests) {
            count += request.group == group && request.file == file ? 1 : 0;
        }
        return count;
    }

    const DataStatus* indexStatus = DataStatus::READY;
    std::vector<ScriptedFileRequest> requests;

private:
    struct File {
        std::vector<uint8_t> bytes;
        std::deque<const DataStatus*> answers;
    };

    Xr4Index m_index;
    int32_t m_indexRequests = 0;
    std::map<std::pair<int32_t, int32_t>, File> m_files;
};

} // namespace zun::game::testing_config
