// archive_fetch [--timeout SECONDS] HOST:PORT ARCHIVE GROUP
//
// Downloads one group of a content archive from a content server as the
// client does (master index, the archive's index, then the group, each
// checked against the CRC-32 the level above lists for it), unpacks it and
// prints its files as a hex dump. Nothing is cached. Exit status 0 when the
// group was printed, 1 when it could not be fetched or does not exist, 2 for
// a usage error.

#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::tidemark::Xr4;
using zun::tidemark::Xr4RemoteLoader;

int Usage()
{
    fprintf(stderr, "usage: archive_fetch [--timeout SECONDS] HOST:PORT ARCHIVE GROUP\n"
                    "  ARCHIVE 0 to 20, GROUP 0 to 65535\n");
    return 2;
}

bool ParseNumber(const char* text, long low, long high, long& value)
{
    if (text == nullptr || !isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* pEnd = nullptr;
    errno = 0;
    value = strtol(text, &pEnd, 10);
    return errno == 0 && *pEnd == '\0' && value >= low && value <= high;
}

void Dump(const uint8_t* pBytes, uint64_t size)
{
    for (uint64_t line = 0; line < size; line += 16) {
        printf("  %08llx ", static_cast<unsigned long long>(line));
        for (uint64_t i = line; i < line + 16; ++i) {
            if (i < size) {
                printf(" %02x", pBytes[i]);
            } else {
                printf("   ");
            }
        }
        printf("  |");
        for (uint64_t i = line; i < line + 16 && i < size; ++i) {
            putchar(isprint(pBytes[i]) ? pBytes[i] : '.');
        }
        printf("|\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    long timeoutSeconds = 30;
    const char* positional[3] = {};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 1, 3600, timeoutSeconds)) {
                return Usage();
            }
        } else if (argv[i][0] == '-' || count == 3) {
            return Usage();
        } else {
            positional[count++] = argv[i];
        }
    }
    long archiveId = 0;
    long groupId = 0;
    if (count != 3 || !ParseNumber(positional[1], 0, Xr4RemoteLoader::ARCHIVE_SLOTS - 1, archiveId) ||
        !ParseNumber(positional[2], 0, 65535, groupId)) {
        return Usage();
    }

    // A group that fails its check is asked for twice more, soon.
    Xr4RemoteLoader::Settings settings;
    settings.m_retryDelayMs = 200;
    settings.m_maxFetchAttempts = 3;
    Xr4RemoteLoader loader(settings);
    const char* hosts[] = {positional[0], nullptr};
    if (loader.Start("", hosts) != 0) {
        fprintf(stderr, "archive_fetch: the loader did not start\n");
        return 1;
    }
    int32_t error = 0;
    vmk::shared_ptr<Xr4>* pSlot = loader.OpenArchive(int32_t(archiveId), false, false, false, &error);
    if (pSlot == nullptr || !*pSlot) {
        fprintf(stderr, "archive_fetch: archive %ld cannot be opened (%d)\n", archiveId, error);
        return 1;
    }
    Xr4& archive = **pSlot;
    const int32_t group = int32_t(groupId);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    auto tick = [&] {
        loader.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::chrono::steady_clock::now() < deadline;
    };

    while (archive.GetIndexStatus() == DataStatus::NOTLOADED) {
        if (!tick()) {
            fprintf(stderr, "archive_fetch: no index of archive %ld from %s in time\n", archiveId, positional[0]);
            return 1;
        }
    }
    vmk::vector<int32_t> files;
    if (archive.GetIndexStatus() != DataStatus::READY || archive.GetFileIds(files, group) == DataStatus::MISSING) {
        fprintf(stderr, "archive_fetch: archive %ld has no group %ld\n", archiveId, groupId);
        return 1;
    }
    printf("archive %ld group %ld: version %d, CRC-32 %08x, %zu file%s\n", archiveId, groupId,
           archive.GetGroupVersion(group), archive.GetGroupCrc(group), files.size(), files.size() == 1 ? "" : "s");
    for (const int32_t file : files) {
        vmk::shared_ptr<CheckedPacket> bytes;
        const DataStatus* pStatus;
        while ((pStatus = archive.GetFile(bytes, group, file)) == DataStatus::NOTLOADED) {
            if (!tick()) {
                fprintf(stderr, "archive_fetch: group %ld did not arrive in time\n", groupId);
                return 1;
            }
        }
        if (pStatus != DataStatus::READY) {
            fprintf(stderr, "archive_fetch: group %ld could not be fetched or unpacked\n", groupId);
            return 1;
        }
        const uint64_t size = bytes->GetSize() - bytes->GetPos();
        printf("file %d: %llu bytes\n", file, static_cast<unsigned long long>(size));
        Dump(bytes->GetData() + bytes->GetPos(), size);
    }
    return 0;
}
