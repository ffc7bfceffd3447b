#include "tests/support/script/ScriptAssembler.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace zun::testscript {

namespace {

const std::map<std::string, int32_t, std::less<>>& Mnemonics()
{
    static const std::map<std::string, int32_t, std::less<>> s_codes = {
        {"push_int", 0}, {"push_varp", 1}, {"pop_varp", 2}, {"push_string", 3}, {"branch", 6},
        {"branch_not", 7}, {"branch_equals", 8}, {"branch_less_than", 9}, {"branch_greater_than", 10},
        {"return", 21}, {"push_varbit", 25}, {"pop_varbit", 27}, {"branch_less_than_or_equals", 31},
        {"branch_greater_than_or_equals", 32}, {"push_int_local", 33}, {"pop_int_local", 34},
        {"push_string_local", 35}, {"pop_string_local", 36}, {"join_string", 37}, {"pop_int_discard", 38},
        {"pop_string_discard", 39}, {"gosub", 40}, {"push_varc_int", 42}, {"pop_varc_int", 43},
        {"define_array", 44}, {"push_array_int", 45}, {"pop_array_int", 46}, {"push_client_string", 47},
        {"pop_client_string", 48}, {"push_varc_string", 49}, {"pop_varc_string", 50}, {"switch", 60},
        {"push_clan_setting", 74}, {"push_var_value", 76}, {"add", 4000}, {"sub", 4001}, {"mul", 4002},
        {"div", 4003}, {"random", 4004}, {"randominc", 4005}, {"interpolate", 4006}, {"addpercent", 4007},
        {"setbit", 4008}, {"clearbit", 4009}, {"testbit", 4010}, {"mod", 4011}, {"pow", 4012}, {"root", 4013},
        {"and", 4014}, {"or", 4015}, {"scale", 4018}, {"bitcount", 4025}, {"togglebit", 4026},
        {"setbit_range", 4027}, {"clearbit_range", 4028}, {"getbit_range", 4029}, {"setbit_range_toint", 4030},
        {"sin", 4032}, {"cos", 4033}, {"atan2", 4034}, {"abs", 4035}};
    return s_codes;
}

bool IsBranch(int32_t code)
{
    return (code >= 6 && code <= 10) || code == 31 || code == 32;
}

bool HasByteOperand(int32_t code)
{
    return code == 21 || code == 38 || code == 39 || code >= 100;
}

[[noreturn]] void Fail(size_t line, const std::string& why)
{
    throw std::runtime_error("script line " + std::to_string(line) + ": " + why);
}

int32_t ParseInt(size_t line, const std::string& word)
{
    char* pEnd = nullptr;
    const long long value = std::strtoll(word.c_str(), &pEnd, 0);
    if (pEnd == word.c_str() || *pEnd != '\0') {
        Fail(line, "not a number: " + word);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The text between the quotes, with \" \\ \n and \xNN.
std::string ParseQuoted(size_t line, std::string_view rest)
{
    const size_t open = rest.find('"');
    if (open == std::string_view::npos) {
        Fail(line, "string operand without quotes");
    }
    std::string text;
    for (size_t i = open + 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            return text;
        }
        if (c == '\\' && i + 1 < rest.size()) {
            const char e = rest[++i];
            if (e == 'n') {
                text += '\n';
            } else if (e == 'x' && i + 2 < rest.size()) {
                text += static_cast<char>(std::strtol(std::string(rest.substr(i + 1, 2)).c_str(), nullptr, 16));
                i += 2;
            } else {
                text += e;
            }
            continue;
        }
        text += c;
    }
    Fail(line, "unterminated string");
}

struct PendingLabel {
    size_t line;
    size_t instruction;
    std::string label;
};

} // namespace

int32_t CodeOf(std::string_view mnemonic)
{
    const auto it = Mnemonics().find(mnemonic);
    return it == Mnemonics().end() ? -1 : it->second;
}

std::string ToCp1252(std::string_view utf8)
{
    // The code page's 0x80-0x9F row; 0 marks its holes.
    static constexpr uint16_t ROW[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                         0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = b;
        size_t length = 1;
        if (b >= 0xF0) {
            length = 4;
        } else if (b >= 0xE0) {
            cp = b & 0x0F;
            length = 3;
        } else if (b >= 0xC0) {
            cp = b & 0x1F;
            length = 2;
        }
        if (length > 1) {
            for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
                cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
            }
        }
        i += length;
        if (length == 4) {
            out += '?';
        } else if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
        } else {
            char mapped = '?';
            for (uint32_t k = 0; k < 32; ++k) {
                if (ROW[k] != 0 && ROW[k] == cp) {
                    mapped = static_cast<char>(0x80 + k);
                }
            }
            out += mapped;
        }
    }
    return out;
}

ScriptImage Assemble(std::string_view source)
{
    ScriptImage image;
    std::map<std::string, size_t> labels;
    std::vector<PendingLabel> pending;
    // Per table: (value, label) until the labels are known.
    std::map<int32_t, std::vector<std::pair<int32_t, std::string>>> tables;
    std::istringstream lines{std::string(source)};
    std::string raw;
    size_t lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        // A ';' outside a string starts a comment.
        bool inString = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"' && (i == 0 || raw[i - 1] != '\\')) {
                inString = !inString;
            } else if (raw[i] == ';' && !inString) {
                raw.resize(i);
                break;
            }
        }
        std::istringstream words(raw);
        std::string first;
        if (!(words >> first)) {
            continue;
        }
        if (first.back() == ':') {
            labels[first.substr(0, first.size() - 1)] = image.instructions.size();
            continue;
        }
        if (first == ".name") {
            words >> image.name;
            continue;
        }
        if (first == ".locals") {
            words >> image.intLocals >> image.stringLocals;
            continue;
        }
        if (first == ".args") {
            words >> image.intArgs >> image.stringArgs;
            continue;
        }
        if (first == ".switch") {
            int32_t table = 0;
            words >> table;
            auto& cases = tables[table];
            std::string item;
            while (words >> item) {
                const size_t colon = item.find(':');
                if (colon == std::string::npos) {
                    Fail(lineNumber, "switch case without ':'");
                }
                cases.emplace_back(ParseInt(lineNumber, item.substr(0, colon)), item.substr(colon + 1));
            }
            continue;
        }
        Instruction instruction;
        instruction.code = CodeOf(first);
        if (instruction.code < 0) {
            instruction.code = ParseInt(lineNumber, first);
        }
        if (instruction.code == 3) {
            instruction.text = ParseQuoted(lineNumber, raw.substr(raw.find(first) + first.size()));
        } else {
            std::string operand;
            if (words >> operand) {
                const bool numeric = operand[0] == '-' || (operand[0] >= '0' && operand[0] <= '9');
                if (IsBranch(instruction.code) && !numeric) {
                    pending.push_back({lineNumber, image.instructions.size(), operand});
                } else {
                    instruction.operand = ParseInt(lineNumber, operand);
                }
            }
        }
        image.instructions.push_back(std::move(instruction));
    }
    for (const PendingLabel& p : pending) {
        const auto it = labels.find(p.label);
        if (it == labels.end()) {
            Fail(p.line, "unknown label " + p.label);
        }
        image.instructions[p.instruction].operand = static_cast<int32_t>(it->second) - static_cast<int32_t>(p.instruction) - 1;
    }
    for (const auto& [table, cases] : tables) {
        size_t at = image.instructions.size();
        for (size_t i = 0; i < image.instructions.size(); ++i) {
            if (image.instructions[i].code == 60 && image.instructions[i].operand == table) {
                at = i;
                break;
            }
        }
        if (image.switches.size() <= size_t(table)) {
            image.switches.resize(size_t(table) + 1);
        }
        for (const auto& [value, label] : cases) {
            const auto it = labels.find(label);
            if (it == labels.end()) {
                Fail(0, "unknown switch label " + label);
            }
            image.switches[size_t(table)].emplace_back(value, static_cast<int32_t>(it->second) - static_cast<int32_t>(at) - 1);
        }
    }
    return image;
}

Bytes Write(const ScriptImage& image)
{
    Bytes out;
    const std::string name = ToCp1252(image.name);
    out.insert(out.end(), name.begin(), name.end());
    if (image.terminateName) {
        out.push_back(0);
    }
    for (const Instruction& instruction : image.instructions) {
        testcontent::AppendBig16(out, static_cast<uint32_t>(instruction.code));
        if (instruction.code == 3) {
            const std::string text = ToCp1252(instruction.text);
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
        } else if (HasByteOperand(instruction.code)) {
            out.push_back(static_cast<uint8_t>(instruction.operand));
        } else {
            testcontent::AppendBig32(out, static_cast<uint32_t>(instruction.operand));
        }
    }
    testcontent::AppendBig32(out, static_cast<uint32_t>(image.declaredCount.value_or(
                                      static_cast<int32_t>(image.instructions.size()))));
    testcontent::AppendBig16(out, static_cast<uint32_t>(image.intLocals));
    testcontent::AppendBig16(out, static_cast<uint32_t>(image.stringLocals));
    testcontent::AppendBig16(out, static_cast<uint32_t>(image.intArgs));
    testcontent::AppendBig16(out, static_cast<uint32_t>(image.stringArgs));
    Bytes block;
    block.push_back(image.tableCount.value_or(static_cast<uint8_t>(image.switches.size())));
    for (const auto& cases : image.switches) {
        testcontent::AppendBig16(block, static_cast<uint32_t>(cases.size()));
        for (const auto& [value, offset] : cases) {
            testcontent::AppendBig32(block, static_cast<uint32_t>(value));
            testcontent::AppendBig32(block, static_cast<uint32_t>(offset));
        }
    }
    out.insert(out.end(), block.begin(), block.end());
    testcontent::AppendBig16(out, image.switchLength.value_or(static_cast<uint32_t>(block.size())));
    out.resize(out.size() - std::min(image.truncate, out.size()));
    return out;
}

Bytes AssembleBytes(std::string_view text)
{
    return Write(Assemble(text));
}

ScriptArchive& ScriptArchive::AddBytes(int32_t scriptId, Bytes file)
{
    m_builder.AddFile(scriptId, 0, std::move(file));
    return *this;
}

ScriptArchive& ScriptArchive::AddTriggerBytes(int32_t key, Bytes file)
{
    const int32_t group = m_nextTriggerGroup++;
    m_builder.AddFile(group, 0, std::move(file));
    m_builder.Group(group).name = std::to_string(key);
    return *this;
}

tidemark::Xr4* ScriptArchive::Open()
{
    m_loader.AddArchive(ARCHIVE, m_builder);
    m_loader.SetMasterIndexFromIndexes();
    tidemark::Xr4* pArchive = m_loader.Open(ARCHIVE);
    m_loader.Update();
    return pArchive;
}

} // namespace zun::testscript
