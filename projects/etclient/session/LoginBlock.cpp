#include "projects/etclient/session/LoginBlock.h"

#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/math/BigInteger.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/session/AccountLogin.h"

#include <cstring>

namespace zun::tidemark {

namespace {

// Kind, length, build, sub-build, fixed byte and service flag.
constexpr uint32_t OUTER_HEADER_SIZE = 13;
// Display flags, canvas size, identity block, settings number, fixed byte,
// check value and archive checksums.
constexpr uint32_t TAIL_FIXED_SIZE = 1 + 4 + LoginBlock::UID_SIZE + 4 + 1 + 4 + 4 * LoginBlock::ARCHIVE_CHECKSUMS;
// The RSA output's own header: length and zero byte.
constexpr uint32_t RSA_HEADER_SIZE = 3;
constexpr int32_t MESSAGE_SIZE = 5000;

enum class Order : uint8_t { BE, LE, ME, IME };
struct ChecksumSlot {
    // -1: the value 0.
    int8_t m_archive;
    Order m_order;
};
constexpr ChecksumSlot CHECKSUM_ORDER[LoginBlock::ARCHIVE_CHECKSUMS] = {
    {15, Order::BE}, {18, Order::BE}, {1, Order::BE},   {7, Order::ME},   {11, Order::ME}, {2, Order::IME},
    {8, Order::BE},  {12, Order::BE}, {9, Order::LE},   {5, Order::LE},   {3, Order::ME},  {17, Order::IME},
    {-1, Order::ME}, {10, Order::ME}, {13, Order::ME},  {6, Order::IME},  {4, Order::LE},  {14, Order::IME},
    {0, Order::LE},  {16, Order::IME}, {19, Order::BE},
};

// The bytes a 0-string or string of `text` takes at most (its UTF-8
// length, never less than its code-page form) with the terminator.
uint32_t StringRoom(std::string_view text)
{
    return static_cast<uint32_t>(text.size()) + 1;
}

void WriteAuthenticator(const LoginBlock::Input& input, Packet& block)
{
    if (input.m_dateOfBirthPending) {
        block.PutUInt8(LoginBlock::DATE_OF_BIRTH_TYPE);
        block.PutInt32(input.m_dateOfBirth);
        return;
    }
    const int32_t type = input.m_authenticatorType;
    block.PutUInt8(static_cast<uint8_t>(type));
    switch (type) {
    case 0:
        block.PutInt32(static_cast<int32_t>(input.m_rememberedValue));
        block.PutInt32(0);
        break;
    case 1:
    case 3:
        block.PutUInt24(static_cast<uint32_t>(input.m_authenticatorCode) & 0xFFFFFF);
        block.PutUInt8(0);
        break;
    case 2:
    case 4:
        block.PutInt32(0);
        break;
    default:
        break;
    }
}

void Wipe(Packet& packet)
{
    if (packet.GetSize() != 0) {
        explicit_bzero(packet.GetData(), packet.GetSize());
    }
}

} // namespace

MachineInfo::MachineInfo()
    : m_version(8)
    , m_bytes1{1, 0}
    , m_field3(11)
    , m_bytes4{4, 8, 10, 1, 1}
    , m_field9(1024)
    , m_field10(4)
    , m_field11(2048)
    , m_field12(2000)
    , m_field13(10)
    , m_field14(2019)
    , m_text5("Intel")
    , m_text6("Genuine Intel")
    , m_field15(2)
    , m_field16(4)
    , m_fields17{0, 0, 0, 0}
    , m_text7("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/75.0.3770.102 Safari/537.36")
{
}

uint32_t MachineInfo::GetSize() const
{
    uint32_t size = 1 + 2 + 2 + 5 + 2 + 1 + 3 + 2 + 1 + 2 + 1 + 1 + 16;
    for (const vmk::string& text : m_texts1) {
        size += 1 + StringRoom(text);
    }
    size += 1 + StringRoom(m_text5) + 1 + StringRoom(m_text6) + 1 + StringRoom(m_text7);
    return size;
}

void MachineInfo::Write(Packet& packet) const
{
    packet.PutUInt8(m_version);
    packet.PutUInt8(m_bytes1[0]);
    packet.PutUInt8(m_bytes1[1]);
    packet.PutUInt16(m_field3);
    for (const uint8_t value : m_bytes4) {
        packet.PutUInt8(value);
    }
    packet.PutUInt16(m_field9);
    packet.PutUInt8(m_field10);
    packet.PutUInt24(m_field11);
    packet.PutUInt16(m_field12);
    for (const vmk::string& text : m_texts1) {
        packet.PutString(text, true);
    }
    packet.PutUInt8(m_field13);
    packet.PutUInt16(m_field14);
    packet.PutString(m_text5, true);
    packet.PutString(m_text6, true);
    packet.PutUInt8(m_field15);
    packet.PutUInt8(m_field16);
    for (const uint32_t value : m_fields17) {
        packet.PutInt32(static_cast<int32_t>(value));
    }
    packet.PutString(m_text7, true);
}

LoginBlock::Result LoginBlock::Build(const Input& input, LoginState& state)
{
    ZUN_ASSERT_MSG(SecureRandom::InstancePtr() != nullptr, "SecureRandom::InstancePtr() != nullptr");
    ZUN_ASSERT(input.m_pExponent != nullptr && input.m_pModulus != nullptr && input.m_pMachineInfo != nullptr);
    ZUN_ASSERT(input.m_reconnect || input.m_pAccountLogin != nullptr);

    // Whether everything fits is known before a byte is written: the writes
    // below are fatal checks.
    const uint32_t tailRoom = StringRoom(input.m_userName) + StringRoom(input.m_settingsText) + TAIL_FIXED_SIZE +
                              input.m_pMachineInfo->GetSize();
    const uint32_t modulusBytes = static_cast<uint32_t>(input.m_pModulus->GetByteSize());
    if (OUTER_HEADER_SIZE + RSA_HEADER_SIZE + modulusBytes + tailRoom > uint32_t(MESSAGE_SIZE)) {
        return Result::MESSAGE_TOO_LONG;
    }

    LoginMessage& message = state.m_loginMessage;
    if (message.p.GetSize() != 0) {
        PacketPool::Release(message.p);
        message.p.Resize(0);
    }
    message.m_kind = -1;

    for (uint32_t& word : state.m_seedWords) {
        word = SecureRandom::NextInt();
    }
    Packet block(INNER_BLOCK_SIZE);
    block.PutUInt8(BLOCK_MAGIC);
    for (const uint32_t word : state.m_seedWords) {
        block.PutInt32(static_cast<int32_t>(word));
    }
    block.PutInt64(static_cast<int64_t>(state.m_serverSeed));
    Result result = Result::OK;
    if (input.m_reconnect) {
        for (const uint32_t word : input.m_previousSeedWords) {
            block.PutInt32(static_cast<int32_t>(word));
        }
    } else {
        WriteAuthenticator(input, block);
        if (!input.m_pAccountLogin->WriteLoginBlock(block)) {
            result = Result::CREDENTIAL_TOO_LONG;
        }
    }
    // The block, read as one number, must stay below the modulus.
    if (result == Result::OK && block.GetPos() >= modulusBytes) {
        result = Result::CREDENTIAL_TOO_LONG;
    }
    if (result == Result::OK && !block.RsaEncryptWithZeroByte(*input.m_pExponent, *input.m_pModulus)) {
        result = Result::RSA_FAILED;
    }
    if (result != Result::OK) {
        Wipe(block);
        explicit_bzero(state.m_seedWords, sizeof state.m_seedWords);
        return result;
    }
    const uint64_t blockLength = block.GetPos();

    message.m_kind = input.m_reconnect ? RECONNECT_KIND : NEW_LOGIN_KIND;
    message.m_protocolSize = -1;
    PacketPool::Acquire(message.p, -1);
    Packet& p = message.p;
    p.PutUInt8(static_cast<uint8_t>(message.m_kind));
    p.PutUInt16(0);
    p.PutInt32(BUILD);
    p.PutInt32(SUB_BUILD);
    p.PutUInt8(FIXED_BYTE);
    p.PutUInt8(input.m_serviceFlag);
    p.PutBytes(block.GetData(), blockLength);
    // The RSA output overwrote the front of the plaintext; the rest of the
    // plaintext goes too.
    Wipe(block);

    const int32_t tailStart = static_cast<int32_t>(p.GetPos());
    p.PutString(input.m_userName);
    p.PutUInt8(static_cast<uint8_t>((input.m_resizableCanvas ? 2 : 0) | (input.m_lowMemory ? 1 : 0)));
    p.PutUInt16(static_cast<uint16_t>(input.m_canvasWidth));
    p.PutUInt16(static_cast<uint16_t>(input.m_canvasHeight));
    p.PutBytes(input.m_uid, UID_SIZE);
    p.PutString(input.m_settingsText);
    p.PutInt32(input.m_settingsNumber);
    input.m_pMachineInfo->Write(p);
    p.PutUInt8(FIXED_BYTE);
    p.PutInt32(static_cast<int32_t>(input.m_displayMode ? CHECK_VALUE_DISPLAY_MODE : CHECK_VALUE));
    for (const ChecksumSlot& slot : CHECKSUM_ORDER) {
        const int32_t crc = slot.m_archive >= 0 ? static_cast<int32_t>(input.m_archiveCrcs[slot.m_archive]) : 0;
        switch (slot.m_order) {
        case Order::BE:
            p.PutInt32(crc);
            break;
        case Order::LE:
            p.PutInt32LE(crc);
            break;
        case Order::ME:
            p.PutInt32ME(crc);
            break;
        case Order::IME:
            p.PutInt32IME(crc);
            break;
        }
    }
    const int32_t end = static_cast<int32_t>(p.GetPos());
    p.XteaEncrypt(state.m_seedWords, tailStart, end);
    p.SetPos(1);
    p.PutUInt16(static_cast<uint16_t>(end - 3));
    p.SetPos(static_cast<uint64_t>(end));
    return Result::OK;
}

const char* LoginBlock::Describe(Result result)
{
    switch (result) {
    case Result::OK:
        return "ok";
    case Result::CREDENTIAL_TOO_LONG:
        return "the credential does not fit in the login block";
    case Result::MESSAGE_TOO_LONG:
        return "the user name or the settings text do not fit in the login message";
    case Result::RSA_FAILED:
        return "BigInteger::PowMod failed";
    }
    return "unknown";
}

} // namespace zun::tidemark
