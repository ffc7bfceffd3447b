#include "libs/hal/file/File.h"
#include "libs/hal/file/FileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

using namespace zun;
using testing_support::TemporaryDirectory;
using testing_support::WriteTextFile;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_directory.IsValid()); }
    FilePath PathOf(const std::string& name) const { return FilePath(m_directory / name); }

    TemporaryDirectory m_directory;
};

std::vector<std::string> ReadLines(File& file, int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        const vmk::string line = file.ReadLine();
        lines.emplace_back(line.data(), line.size());
    }
    return lines;
}

struct LineCase {
    const char* m_name;
    std::string m_content;
    std::vector<std::string> m_lines;
};

TEST_F(FileTest, ReadLineSplitsAtCrLfAndCrLfAcrossTheChunkEdge)
{
    const std::string x1022(1022, 'x');
    const std::string x1023(1023, 'x');
    const LineCase cases[] = {
        {"mixed", "ab\r\ncd\n\nef", {"ab", "cd", "", "ef", ""}},
        {"lone cr", "a\rb\r", {"a", "b", ""}},
        {"no line end", std::string(3000, 'z'), {std::string(1024, 'z'), std::string(1024, 'z'), std::string(952, 'z'), ""}},
        // Both bytes of CR LF inside the chunk: one terminator.
        {"crlf inside chunk", x1022 + "\r\nyz", {x1022, "yz", ""}},
        // The CR is the chunk's last byte: it ends the line alone and the LF
        // starts the next read as an empty line.
        {"cr at chunk end", x1023 + "\r\nyz", {x1023, "", "yz", ""}},
        {"lf at chunk end", x1023 + "\nyz", {x1023, "yz", ""}},
        {"empty file", "", {"", ""}},
    };
    for (const LineCase& c : cases) {
        const FilePath path = PathOf("lines.txt");
        ASSERT_TRUE(WriteTextFile(path.c_str(), c.m_content));
        File file(path, O_RDONLY);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(ReadLines(file, static_cast<int>(c.m_lines.size())), c.m_lines) << c.m_name;
    }
}

// A descriptor without a position (a pipe): nothing after a line may be
// taken with it, since there is no going back.
TEST_F(FileTest, ReadLineFromAPipeTakesNothingBeyondTheLine)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    File file(FilePath(("/proc/self/fd/" + std::to_string(ends[0])).c_str()), O_RDONLY);
    ASSERT_TRUE(file.IsOpen());
    close(ends[0]);
    const std::string content = "ab\ncd\r\n" + std::string(1500, 'z') + "\nef";
    ASSERT_EQ(write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(ends[1]);
    EXPECT_EQ(file.Tell(), -1);
    // CR LF reads as a line end and an empty line, as when it straddles a
    // chunk's edge.
    const std::vector<std::string> lines = {"ab", "cd", "", std::string(1024, 'z'), std::string(476, 'z'), "ef", ""};
    EXPECT_EQ(ReadLines(file, static_cast<int>(lines.size())), lines);
}

TEST_F(FileTest, WriteReadSeekTellAndLength)
{
    File file(PathOf("data.bin"), O_RDWR | O_CREAT);
    ASSERT_TRUE(file.IsOpen());
    int32_t error = -7;
    EXPECT_EQ(file.Write("0123456789", 10, &error), 10u);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(file.Tell(), 10);

    ASSERT_TRUE(file.Seek(3, SEEK_SET));
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.Tell(), 3) << "the length leaves the position where it was";

    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 4, 2, &error), 4u);
    EXPECT_EQ(std::string(buffer + 2, 4), "3456");

    vmk::vector<uint8_t> bytes(6, 0);
    ASSERT_TRUE(file.Seek(-2, SEEK_END));
    EXPECT_EQ(file.ReadInto(bytes, 4, 2), 2u) << "only two bytes are left";
    EXPECT_EQ(bytes[2], '8');
    EXPECT_EQ(bytes[3], '9');
    EXPECT_EQ(bytes.size(), 6u);
    EXPECT_EQ(file.Read(buffer, 4, 0, &error), 0u) << "end of file";
    EXPECT_EQ(error, 0);

    EXPECT_FALSE(file.Seek(-100, SEEK_SET, &error));
    EXPECT_EQ(error, EINVAL);
}

TEST_F(FileTest, ErrorsComeBackAsSystemErrorNumbers)
{
    int32_t error = 0;
    File missing(PathOf("missing"), O_RDONLY, &error);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(missing.Tell(), -1);

    ASSERT_TRUE(WriteTextFile(m_directory / "readonly.txt", "abc"));
    File readOnly(PathOf("readonly.txt"), O_RDONLY, &error);
    ASSERT_TRUE(readOnly.IsOpen());
    EXPECT_EQ(readOnly.Write("x", 1, &error), 0u);
    EXPECT_EQ(error, EBADF);

    File directory(FilePath(m_directory.Path()), O_RDWR, &error);
    EXPECT_FALSE(directory.IsOpen());
    EXPECT_EQ(error, EISDIR);

    File none;
    error = 5;
    EXPECT_FALSE(none.Close(&error));
    EXPECT_EQ(error, 0) << "closing a closed file is no system error";
}

TEST_F(FileTest, CreateTruncatesAndCloseReportsTheCallsResult)
{
    ASSERT_TRUE(WriteTextFile(m_directory / "old.txt", "old contents"));
    File file;
    file = File(PathOf("old.txt"), O_RDONLY);
    file.Close();
    int32_t error = -1;
    ASSERT_TRUE(file.Create(&error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(file.GetLength(), 0);
    error = 9;
    EXPECT_TRUE(file.Close(&error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, MoveAssignmentHandsTheOldDescriptorToTheSource)
{
    ASSERT_TRUE(WriteTextFile(m_directory / "a.txt", "a"));
    ASSERT_TRUE(WriteTextFile(m_directory / "b.txt", "b"));
    int targetDescriptor = -1;
    {
        File source(PathOf("a.txt"), O_RDONLY);
        File target(PathOf("b.txt"), O_RDONLY);
        const int sourceDescriptor = source.GetFileHandle();
        targetDescriptor = target.GetFileHandle();
        target = std::move(source);
        EXPECT_EQ(target.GetFileHandle(), sourceDescriptor);
        EXPECT_EQ(target.GetPath(), PathOf("a.txt"));
        EXPECT_EQ(source.GetFileHandle(), targetDescriptor);
        EXPECT_EQ(source.GetPath(), PathOf("b.txt"));
    }
    EXPECT_EQ(fcntl(targetDescriptor, F_GETFD), -1) << "closed with the source";
}

TEST_F(FileTest, PathsLongerThanTheInlineRoomOpenLikeShortOnes)
{
    FilePath directory = PathOf(std::string(200, 'd'));
    directory.Append(std::string(90, 'e'));
    ASSERT_TRUE(CreateDirectories(directory));
    const FilePath path = directory.Join("file.txt");
    ASSERT_GT(path.size(), 300u);
    File file(path, O_RDWR | O_CREAT);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Write("long", 4), 4u);
    EXPECT_TRUE(IsFile(path));
}

TEST_F(FileTest, MisusingAFileStopsTheProgram)
{
    ASSERT_TRUE(WriteTextFile(m_directory / "f.txt", "abc"));
    const FilePath path = PathOf("f.txt");
    EXPECT_DEATH(
        {
            File file(path, O_RDONLY);
            file.Open(O_RDONLY);
        },
        "m_FileHandle == -1");
    EXPECT_DEATH(
        {
            File file;
            file.GetLength();
        },
        "Tried to get length of invalid file");
    EXPECT_DEATH(
        {
            File file;
            file.Seek(0, SEEK_SET);
        },
        "Tried to seek in invalid file");
    EXPECT_DEATH(
        {
            File file;
            file.ReadLine();
        },
        "Tried to read from invalid file");
    EXPECT_DEATH(
        {
            File file;
            file.Write("x", 1);
        },
        "Tried to write in invalid file");
    EXPECT_DEATH(
        {
            File file(path, O_RDONLY);
            vmk::vector<uint8_t> bytes(4);
            file.ReadInto(bytes, 4, 1);
        },
        "readBytes");
    EXPECT_DEATH(
        {
            File file(path, O_RDONLY);
            vmk::vector<uint8_t> bytes(4);
            file.ReadInto(bytes, 2, 0xFFFFFFFFu);
        },
        "readBytes")
        << "an offset that wraps around is caught too";
}

} // namespace
