#include "libs/tidemark/quorl3/xr4/Xr4CacheFile.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ContentBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <vector>

namespace {

using zun::tidemark::Xr4CacheFile;
using zun::testcontent::FileBytes;
using zun::testing_support::TemporaryDirectory;

// Random reads, writes, peeks and vectored reads and writes through the
// buffered file must behave exactly like a byte vector, and what reaches the
// disk after a write-back must be that vector. Small pages and windows make
// every branch (inside, extending, moving, bypassing the window) happen
// often.
struct ModelCase {
    const char* name;
    uint32_t pageSize;
    uint32_t pageCount;
};

class Xr4CacheFileModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(Xr4CacheFileModel, BehavesLikeAByteVector)
{
    const ModelCase& param = GetParam();
    TemporaryDirectory directory;
    const std::string path = directory / "file";
    std::vector<uint8_t> model(300);
    for (size_t i = 0; i < model.size(); ++i) {
        model[i] = uint8_t(i * 13 + 5);
    }
    ASSERT_TRUE(zun::testing_support::WriteTextFile(path, std::string(model.begin(), model.end())));

    Xr4CacheFile file;
    ASSERT_EQ(file.Open(path.c_str(), O_RDWR, param.pageSize, param.pageCount), 0);
    std::mt19937 random(7);
    for (int step = 0; step < 4000; ++step) {
        const uint32_t kind = random() % 7;
        const uint64_t offset = random() % 700;
        const uint64_t length = 1 + random() % (kind >= 4 ? 200 : 60);
        SCOPED_TRACE(testing::Message() << "step " << step << " kind " << kind << " at " << offset << "+" << length);
        if (kind <= 1) {
            std::vector<uint8_t> bytes(length);
            for (uint8_t& b : bytes) {
                b = uint8_t(random());
            }
            ASSERT_TRUE(file.Write(bytes.data(), length, offset));
            if (model.size() < offset + length) {
                model.resize(offset + length, 0);
            }
            std::copy(bytes.begin(), bytes.end(), model.begin() + int64_t(offset));
        } else if (kind == 2 || kind == 3) {
            std::vector<uint8_t> bytes(length, 0xEE);
            const bool expected = offset + length <= model.size();
            ASSERT_EQ(file.Read(bytes.data(), length, offset), expected);
            if (expected) {
                ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), model.begin() + int64_t(offset)));
            }
        } else if (kind == 4) {
            uint64_t available = 0;
            const uint8_t* pBytes = file.Peek(offset, length, available);
            const uint64_t there = offset < model.size() ? std::min<uint64_t>(length, model.size() - offset) : 0;
            if (there == 0) {
                ASSERT_EQ(available, 0u);
            } else {
                // At least what a page brings in; all of it when it fits.
                ASSERT_GT(available, 0u);
                ASSERT_LE(available, there);
                if (file.IsWholeFile() || there <= param.pageSize) {
                    ASSERT_EQ(available, there);
                }
                ASSERT_TRUE(std::equal(pBytes, pBytes + available, model.begin() + int64_t(offset)));
            }
        } else if (kind == 6) {
            // Past the window, but never past what was written through it.
            std::vector<uint8_t> a(length / 2, 0xEE), b(length - length / 2, 0xEE);
            iovec buffers[] = {{a.data(), a.size()}, {b.data(), b.size()}};
            const uint64_t there = offset < model.size() ? std::min<uint64_t>(length, model.size() - offset) : 0;
            ASSERT_EQ(file.ReadVectored(buffers, 2, offset), there);
            a.insert(a.end(), b.begin(), b.end());
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + int64_t(there), model.begin() + int64_t(offset)));
        } else {
            // From one piece to many (gathered into one write), some empty.
            std::vector<uint8_t> bytes(length);
            for (uint8_t& x : bytes) {
                x = uint8_t(random());
            }
            const int pieces = 1 + int(random() % 20);
            std::vector<uint64_t> cuts = {0, length};
            for (int i = 1; i < pieces; ++i) {
                cuts.push_back(length > 0 ? uint64_t(random()) % (length + 1) : 0);
            }
            std::sort(cuts.begin(), cuts.end());
            std::vector<iovec> buffers;
            for (size_t i = 0; i + 1 < cuts.size(); ++i) {
                buffers.push_back({bytes.data() + cuts[i], cuts[i + 1] - cuts[i]});
            }
            ASSERT_TRUE(file.WriteVectored(buffers.data(), int(buffers.size()), offset));
            if (model.size() < offset + length) {
                model.resize(offset + length, 0);
            }
            std::copy(bytes.begin(), bytes.end(), model.begin() + int64_t(offset));
        }
        if (step % 97 == 0) {
            ASSERT_TRUE(file.WriteBack());
            ASSERT_EQ(FileBytes(path), model);
        }
    }
    ASSERT_EQ(file.GetSize(), int64_t(model.size()));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(FileBytes(path), model);
}

INSTANTIATE_TEST_SUITE_P(Modes, Xr4CacheFileModel,
                         ::testing::Values(ModelCase{"WholeFile", 16, 0}, ModelCase{"SmallWindow", 16, 4},
                                           ModelCase{"OnePageWindow", 40, 1}, ModelCase{"WideWindow", 64, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Xr4CacheFile, CreatesAMissingFileAndReportsErrors)
{
    TemporaryDirectory directory;
    Xr4CacheFile file;
    EXPECT_EQ(file.Open((directory / "new").c_str(), O_RDWR, 6144, 0), 0);
    EXPECT_EQ(file.GetSize(), 0);
    uint8_t byte = 0;
    EXPECT_FALSE(file.Read(&byte, 1, 0));
    // A gap before a whole-file write reads as zeros and is stored.
    const uint8_t value = 9;
    EXPECT_TRUE(file.Write(&value, 1, 5));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(FileBytes(directory / "new"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 9}));

    Xr4CacheFile missingFolder;
    EXPECT_NE(missingFolder.Open((directory / "no/such/folder/file").c_str(), O_RDWR, 520, 4), 0);
    EXPECT_FALSE(missingFolder.IsOpen());
    EXPECT_FALSE(missingFolder.Read(&byte, 1, 0));
    EXPECT_FALSE(missingFolder.Write(&byte, 1, 0));
}

// Another handle's write reaches a window only once it is invalidated.
TEST(Xr4CacheFile, InvalidatedWindowSeesAnotherHandlesWrites)
{
    TemporaryDirectory directory;
    const std::string path = directory / "shared";
    ASSERT_TRUE(zun::testing_support::WriteTextFile(path, std::string(100, 'a')));
    Xr4CacheFile writer;
    Xr4CacheFile reader;
    ASSERT_EQ(writer.Open(path.c_str(), O_RDWR, 10, 10), 0);
    ASSERT_EQ(reader.Open(path.c_str(), O_RDONLY, 10, 10), 0);
    char seen[4] = {};
    ASSERT_TRUE(reader.Read(seen, 4, 20));
    ASSERT_TRUE(writer.Write("bbbb", 4, 20));
    ASSERT_TRUE(writer.WriteBack());
    ASSERT_TRUE(reader.Read(seen, 4, 20));
    EXPECT_EQ(std::string(seen, 4), "aaaa") << "served from the window";
    ASSERT_TRUE(reader.InvalidateWindow());
    ASSERT_TRUE(reader.Read(seen, 4, 20));
    EXPECT_EQ(std::string(seen, 4), "bbbb");
}

} // namespace
