// Runs a program of reads, chosen by the input, over the rest of the input
// with the checked packet. The checked packet must never read outside its
// data, and once failed must stay at its end giving zeros. The same program
// then runs on the fatal packet up to the read that failed: every earlier
// read must agree, and none may stop the program (a checked read that
// passed where the fatal one stops would show up as a crash here).

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int OP_COUNT = 34;

struct Results {
    std::vector<int64_t> values;
    std::vector<std::string> texts;
    std::vector<uint64_t> positions;
};

template <class P>
void Record(Results& r, P& p, int64_t value)
{
    r.values.push_back(value);
    r.positions.push_back(p.GetPos());
}

// Runs one operation; `arg` is a byte of the program.
template <class P>
void Run(P& p, int op, uint8_t arg, Results& r)
{
    vmk::string text;
    uint8_t buffer[256];
    uint16_t words[128];
    const uint32_t key[4] = {0x01234567, arg, 0x89ABCDEF, 0x0F0F0F0F};
    switch (op) {
    case 0: Record(r, p, p.GetUInt8()); break;
    case 1: Record(r, p, p.GetInt16()); break;
    case 2: Record(r, p, p.GetInt32()); break;
    case 3: Record(r, p, p.GetInt64()); break;
    case 4: Record(r, p, p.template GetLE<uint32_t>()); break;
    case 5: Record(r, p, p.template GetLE<int64_t>()); break;
    case 6: Record(r, p, p.GetUInt8Add()); break;
    case 7: Record(r, p, p.GetInt8Neg()); break;
    case 8: Record(r, p, p.GetUInt8Sub()); break;
    case 9: Record(r, p, p.GetUInt16Add()); break;
    case 10: Record(r, p, p.GetInt16Add()); break;
    case 11: Record(r, p, p.GetUInt16LEAdd()); break;
    case 12: Record(r, p, p.GetUInt24()); break;
    case 13: Record(r, p, p.GetUInt24LE()); break;
    case 14: Record(r, p, p.GetUInt24ME()); break;
    case 15: Record(r, p, p.GetUInt24IME()); break;
    case 16: Record(r, p, p.GetInt32LE()); break;
    case 17: Record(r, p, p.GetInt32ME()); break;
    case 18: Record(r, p, p.GetInt32IME()); break;
    case 19: Record(r, p, p.GetSmart()); break;
    case 20: Record(r, p, p.GetSignedSmart()); break;
    case 21: Record(r, p, p.GetBigSmart()); break;
    case 22: Record(r, p, p.GetSmart2Or4()); break;
    case 23: Record(r, p, p.GetVarInt()); break;
    case 24:
        Record(r, p, p.GetString(text, (arg & 1) != 0));
        r.texts.emplace_back(text);
        break;
    case 25:
        Record(r, p, p.GetCString(text, (arg & 1) != 0));
        r.texts.emplace_back(text);
        break;
    case 26:
        memset(buffer, 0, sizeof(buffer));
        p.GetBytes(buffer, arg);
        Record(r, p, buffer[0] + buffer[arg > 0 ? arg - 1 : 0]);
        break;
    case 27:
        p.Skip(arg);
        Record(r, p, 0);
        break;
    case 28:
        p.SetPos(arg);
        Record(r, p, 0);
        break;
    case 29:
        memset(words, 0, sizeof(words));
        p.GetArray(words, arg & 127);
        Record(r, p, words[0]);
        break;
    case 30:
        if (!p.HasBitAccess()) {
            p.StartBitAccess();
        }
        Record(r, p, p.GetBits((arg & 31) + 1));
        Record(r, p, p.GetBitsAvailable(static_cast<int32_t>(p.GetSize())));
        break;
    case 31:
        p.EndBitAccess();
        Record(r, p, 0);
        break;
    case 32: {
        p.XteaDecrypt(key, arg & 15, (arg & 15) + (arg >> 4) * 4);
        uint64_t sum = 0;
        for (uint64_t i = 0; i < p.GetSize(); ++i) {
            sum = sum * 31 + p.GetData()[i];
        }
        Record(r, p, static_cast<int64_t>(sum));
        break;
    }
    case 33: {
        zun::Packet target(16);
        p.GetBytesToPacket(target, arg & 31);
        Record(r, p, static_cast<int64_t>(target.GetPos()));
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096) {
        return 0;
    }
    const size_t programLength = std::min<size_t>(data[0] % 64 * 2, size - 1);
    const uint8_t* program = data + 1;
    const uint8_t* bytes = data + 1 + programLength;
    const size_t byteCount = size - 1 - programLength;

    zun::tidemark::CheckedPacket checked(bytes, byteCount);
    Results checkedResults;
    size_t failedAt = programLength / 2;
    for (size_t i = 0; i + 1 < programLength; i += 2) {
        Run(checked, program[i] % OP_COUNT, program[i + 1], checkedResults);
        if (checked.GetPos() > checked.GetSize()) {
            abort();
        }
        if (checked.HasFailed()) {
            failedAt = i / 2;
            break;
        }
    }
    if (checked.HasFailed()) {
        // Stays at the end, and every further read gives nothing.
        if (checked.GetPos() != checked.GetSize() || checked.GetUInt8() != 0 || checked.GetVarInt() != 0 ||
            !checked.HasFailed()) {
            abort();
        }
    }

    zun::tidemark::Packet fatal(bytes, byteCount);
    Results fatalResults;
    for (size_t op = 0; op < failedAt; ++op) {
        Run(fatal, program[2 * op] % OP_COUNT, program[2 * op + 1], fatalResults);
    }
    // The checked run recorded its failing operation too; compare the rest.
    const size_t compared = fatalResults.values.size();
    if (compared > checkedResults.values.size()) {
        abort();
    }
    for (size_t i = 0; i < compared; ++i) {
        if (fatalResults.values[i] != checkedResults.values[i] ||
            fatalResults.positions[i] != checkedResults.positions[i]) {
            abort();
        }
    }
    for (size_t i = 0; i < fatalResults.texts.size(); ++i) {
        if (fatalResults.texts[i] != checkedResults.texts[i]) {
            abort();
        }
    }
    return 0;
}
