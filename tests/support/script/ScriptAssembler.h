#pragma once
// Compiled client scripts for tests, written apart from the client's
// decoder: a text form assembled into the script's file image, with knobs
// for every count of the trailer, the switch block's length and the file's
// end, so that tests and fuzz seeds can build both good and broken files.
//
// Text, one item a line (';' starts a comment):
//   .name some_script          the script's name (default "test")
//   .locals 3 1                int and string locals
//   .args 1 0                  int and string arguments
//   .switch 0 5:case_a 7:end   table 0: cases to labels, offsets taken from
//                              the first "switch 0" instruction
//   loop:                      a label
//   push_int 5 | 0 5           a mnemonic or a code, then its operand:
//                              a string for code 3 ("text", UTF-8, written
//                              as cp1252), a byte for 21, 38, 39 and 100 up,
//                              else an int32; branch codes take a label
// A missing operand is 0.
//
//   ScriptArchive archive;
//   archive.Add(7, ".locals 1 0\n push_int 1\n return");
//   archive.AddTrigger(-502, "return");
//   tidemark::Xr4* pScripts = archive.Open();

#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ContentBytes.h"
#include "tests/support/content/MemoryLoader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zun::tidemark {
class Xr4;
}

namespace zun::testscript {

using testcontent::Bytes;

struct Instruction {
    int32_t code = 0;
    int32_t operand = 0;
    std::string text; // code 3 only (UTF-8)
};

struct ScriptImage {
    std::string name = "test";
    std::vector<Instruction> instructions;
    int32_t intLocals = 0;
    int32_t stringLocals = 0;
    int32_t intArgs = 0;
    int32_t stringArgs = 0;
    // Per table, its (case value, jump offset) pairs in file order.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> switches;

    // Knobs: each replaces what the writer would put.
    std::optional<int32_t> declaredCount;
    std::optional<uint32_t> switchLength; // L
    std::optional<uint8_t> tableCount;
    bool terminateName = true;
    // Bytes cut from the file's end after writing.
    size_t truncate = 0;
};

// The code of a mnemonic, or -1.
int32_t CodeOf(std::string_view mnemonic);
// Assembles the text; throws std::runtime_error naming the line on a fault.
ScriptImage Assemble(std::string_view text);
Bytes Write(const ScriptImage& image);
Bytes AssembleBytes(std::string_view text);
// UTF-8 to cp1252 ('?' for characters it lacks).
std::string ToCp1252(std::string_view utf8);

// The client-scripts archive (12) served from memory: scripts by id (group
// id, file 0) and trigger scripts (a group named by the key in decimal).
class ScriptArchive {
public:
    static constexpr int32_t ARCHIVE = 12;

    ScriptArchive& Add(int32_t scriptId, std::string_view text) { return AddBytes(scriptId, AssembleBytes(text)); }
    ScriptArchive& AddBytes(int32_t scriptId, Bytes file);
    ScriptArchive& AddTrigger(int32_t key, std::string_view text) { return AddTriggerBytes(key, AssembleBytes(text)); }
    ScriptArchive& AddTriggerBytes(int32_t key, Bytes file);
    testcontent::ArchiveBuilder& Builder() { return m_builder; }
    testcontent::MemoryLoader& Loader() { return m_loader; }
    // Builds the archive into the loader and opens it with its index read.
    tidemark::Xr4* Open();

private:
    testcontent::ArchiveBuilder m_builder;
    testcontent::MemoryLoader m_loader;
    int32_t m_nextTriggerGroup = 40000;
};

} // namespace zun::testscript
