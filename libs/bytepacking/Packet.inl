#pragma once
// Inline part of Packet.h: the accessors that decoders call per field.

namespace zun {

// A write check whose condition is written without overflow but reported with
// the usual expression text.
#define ZUN_PACKET_WRITE_CHECK(condition, text)                               \
    do {                                                                      \
        if (!(condition)) [[unlikely]] {                                      \
            ::zun::AssertFailedNoMessage(text, __FILE__, __LINE__);           \
            ZUN_TRAP();                                                       \
        }                                                                     \
    } while (0)

template <PacketReads READS>
PacketT<READS>::PacketT(const void* pBytes, uint64_t size)
{
    if (size > 0) {
        ZUN_ASSERT(pBytes != nullptr);
        m_data.Resize(size, vmk::Array<uint8_t>::UNINITIALISED);
        memcpy(m_data.data(), pBytes, size);
    }
}

// ---------------------------------------------------------------------------
// Cold failure paths. In the fatal form each of them stops the program.

template <PacketReads READS>
__attribute__((noinline, cold)) bool PacketT<READS>::FailPos(uint64_t checkedPos, const char* expression, int)
{
    if constexpr (CHECKED) {
        MarkFailed();
        return false;
    } else {
        ::zun::AssertFailed(expression, __FILE__, __LINE__, "Expected pos(%d) to be <= size(%d)",
                            static_cast<int>(checkedPos), static_cast<int>(m_data.size()));
        ZUN_TRAP();
    }
}

template <PacketReads READS>
__attribute__((noinline, cold)) const uint8_t* PacketT<READS>::FailByteAccess(uint64_t first)
{
    if constexpr (CHECKED) {
        MarkFailed();
        return nullptr;
    } else {
        // The element access reports the first index beyond the data.
        for (uint64_t index = first;; ++index) {
            static_cast<void>(m_data[index]);
        }
    }
}

template <PacketReads READS>
__attribute__((noinline, cold)) bool PacketT<READS>::FailCheck(const char* expression, int)
{
    if constexpr (CHECKED) {
        MarkFailed();
        return false;
    } else {
        ::zun::AssertFailedNoMessage(expression, __FILE__, __LINE__);
        ZUN_TRAP();
    }
}

template <PacketReads READS>
__attribute__((noinline, cold)) void PacketT<READS>::FailWrite(const char* expression)
{
    ::zun::AssertFailedNoMessage(expression, __FILE__, __LINE__);
    ZUN_TRAP();
}

// ---------------------------------------------------------------------------
// Position.

template <PacketReads READS>
inline void PacketT<READS>::SetPos(uint64_t _pos)
{
    if (_pos <= m_data.size()) [[likely]] {
        m_pos = _pos;
        return;
    }
    if constexpr (CHECKED) {
        MarkFailed();
    } else {
        ::zun::AssertFailed("_pos <= m_data.size()", __FILE__, __LINE__, "Packet: Invalid pos");
        ZUN_TRAP();
    }
}

template <PacketReads READS>
inline void PacketT<READS>::Skip(uint64_t _size)
{
    if (HasRoom(_size)) [[likely]] {
        m_pos += _size;
        return;
    }
    if constexpr (CHECKED) {
        MarkFailed();
    } else {
        ::zun::AssertFailed("m_pos + _size <= m_data.size()", __FILE__, __LINE__, "Packet: Invalid pos");
        ZUN_TRAP();
    }
}

// ---------------------------------------------------------------------------
// Template accessors.

template <PacketReads READS>
template <PacketValue T>
inline T PacketT<READS>::Get()
{
    const uint64_t start = m_pos;
    if (!AdvanceChecked(sizeof(T))) {
        return T{};
    }
    return FromBig(Load<T>(m_data.data() + start));
}

template <PacketReads READS>
template <PacketValue T>
inline T PacketT<READS>::GetLE()
{
    const uint64_t start = m_pos;
    if (!AdvanceChecked(sizeof(T))) {
        return T{};
    }
    return FromLittle(Load<T>(m_data.data() + start));
}

template <PacketReads READS>
template <PacketValue T>
inline void PacketT<READS>::Put(T val)
{
    Store(TakeWrite(sizeof(T), "m_pos + sizeof(T) <= m_data.size()"), FromBig(val));
}

template <PacketReads READS>
template <PacketValue T>
inline void PacketT<READS>::PutLE(T val)
{
    Store(TakeWrite(sizeof(T), "m_pos + sizeof(T) <= m_data.size()"), FromLittle(val));
}

template <PacketReads READS>
inline void PacketT<READS>::PutByte(uint8_t val)
{
    *TakeWrite(1, "m_pos + sizeof(val) <= m_data.size()") = val;
}

// ---------------------------------------------------------------------------
// Fixed patterns.

template <PacketReads READS>
inline void PacketT<READS>::PutUInt8Add(uint32_t v)
{
    *TakeWrite(1, "m_pos + 1 <= m_data.size()") = static_cast<uint8_t>(v + 128);
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt8Neg(uint32_t v)
{
    *TakeWrite(1, "m_pos + 1 <= m_data.size()") = static_cast<uint8_t>(0u - v);
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt8Sub(uint32_t v)
{
    *TakeWrite(1, "m_pos + 1 <= m_data.size()") = static_cast<uint8_t>(128u - v);
}

template <PacketReads READS>
inline uint8_t PacketT<READS>::GetUInt8Add()
{
    const uint8_t* p = TakeBytes(1);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<uint8_t>(p[0] - 128);
}

template <PacketReads READS>
inline uint8_t PacketT<READS>::GetUInt8Neg()
{
    const uint8_t* p = TakeBytes(1);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<uint8_t>(0u - p[0]);
}

template <PacketReads READS>
inline uint8_t PacketT<READS>::GetUInt8Sub()
{
    const uint8_t* p = TakeBytes(1);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<uint8_t>(128u - p[0]);
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt16LE(uint32_t v)
{
    Store(TakeWrite(2, "m_pos + 2 <= m_data.size()"), FromLittle(static_cast<uint16_t>(v)));
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt16Add(uint32_t v)
{
    uint8_t* p = TakeWrite(2, "m_pos + 2 <= m_data.size()");
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v + 128);
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt16LEAdd(uint32_t v)
{
    uint8_t* p = TakeWrite(2, "m_pos + 2 <= m_data.size()");
    p[0] = static_cast<uint8_t>(v + 128);
    p[1] = static_cast<uint8_t>(v >> 8);
}

template <PacketReads READS>
inline uint32_t PacketT<READS>::GetUInt16Add()
{
    const uint8_t* p = TakeBytes(2);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return (uint32_t(p[0]) << 8) | uint8_t(p[1] - 128);
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetInt16Add()
{
    return static_cast<int16_t>(static_cast<uint16_t>(GetUInt16Add()));
}

template <PacketReads READS>
inline uint32_t PacketT<READS>::GetUInt16LEAdd()
{
    const uint8_t* p = TakeBytes(2);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return (uint32_t(p[1]) << 8) | uint8_t(p[0] - 128);
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt24(uint32_t v)
{
    uint8_t* p = TakeWrite(3, "m_pos + 3 <= m_data.size()");
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt24LE(uint32_t v)
{
    uint8_t* p = TakeWrite(3, "m_pos + 3 <= m_data.size()");
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetUInt24()
{
    const uint8_t* p = TakeBytes(3);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<int32_t>((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetUInt24LE()
{
    const uint8_t* p = TakeBytes(3);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<int32_t>((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetUInt24ME()
{
    const uint8_t* p = TakeBytes(3);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<int32_t>((uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 8) | p[2]);
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetUInt24IME()
{
    const uint8_t* p = TakeBytes(3);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<int32_t>((uint32_t(p[0]) << 16) | (uint32_t(p[2]) << 8) | p[1]);
}

template <PacketReads READS>
inline void PacketT<READS>::PutInt32LE(int32_t v)
{
    Store(TakeWrite(4, "m_pos + 4 <= m_data.size()"), FromLittle(static_cast<uint32_t>(v)));
}

template <PacketReads READS>
inline void PacketT<READS>::PutInt32ME(int32_t v)
{
    // The little-endian bytes of the value with its halves exchanged.
    Store(TakeWrite(4, "m_pos + 4 <= m_data.size()"), FromLittle(std::rotr(static_cast<uint32_t>(v), 16)));
}

template <PacketReads READS>
inline void PacketT<READS>::PutInt32IME(int32_t v)
{
    // The big-endian bytes of the value with its halves exchanged.
    Store(TakeWrite(4, "m_pos + 4 <= m_data.size()"), FromBig(std::rotr(static_cast<uint32_t>(v), 16)));
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetInt32LE()
{
    const uint8_t* p = TakeBytes(4);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(FromLittle(Load<uint32_t>(p)));
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetInt32ME()
{
    const uint8_t* p = TakeBytes(4);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(std::rotr(FromLittle(Load<uint32_t>(p)), 16));
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetInt32IME()
{
    const uint8_t* p = TakeBytes(4);
    if (CHECKED && p == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(std::rotr(FromBig(Load<uint32_t>(p)), 16));
}

template <PacketReads READS>
inline void PacketT<READS>::PutUInt48(uint64_t v)
{
    // Bytes 5..2 as one big-endian word, then bytes 1..0.
    uint8_t* p = TakeWrite(6, "m_pos + 6 <= m_data.size()");
    Store(p, FromBig(static_cast<uint32_t>(v >> 16)));
    Store(p + 4, FromBig(static_cast<uint16_t>(v)));
}

// ---------------------------------------------------------------------------
// Variable-length integers.

template <PacketReads READS>
inline uint32_t PacketT<READS>::GetSmart()
{
    const uint8_t* p = PeekByte();
    if (CHECKED && p == nullptr) {
        return 0;
    }
    if (p[0] < 0x80) {
        ++m_pos;
        return p[0];
    }
    const uint32_t value = Get<uint16_t>();
    return CHECKED && HasFailed() ? 0 : value - 0x8000;
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetSignedSmart()
{
    const uint8_t* p = PeekByte();
    if (CHECKED && p == nullptr) {
        return 0;
    }
    if (p[0] < 0x80) {
        ++m_pos;
        return static_cast<int32_t>(p[0]) - 64;
    }
    const int32_t value = Get<uint16_t>();
    return CHECKED && HasFailed() ? 0 : value - 0xC000;
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetBigSmart()
{
    const uint8_t* p = PeekByte();
    if (CHECKED && p == nullptr) {
        return 0;
    }
    if (p[0] < 0x80) {
        const int32_t value = Get<uint16_t>();
        return value == 0x7FFF ? -1 : value;
    }
    return static_cast<int32_t>(Get<uint32_t>() & 0x7FFFFFFFu);
}

template <PacketReads READS>
inline int32_t PacketT<READS>::GetSmart2Or4()
{
    const uint8_t* p = PeekByte();
    if (CHECKED && p == nullptr) {
        return 0;
    }
    if (p[0] < 0x80) {
        return Get<uint16_t>();
    }
    return static_cast<int32_t>(Get<uint32_t>() & 0x7FFFFFFFu);
}

template <PacketReads READS>
inline uint32_t PacketT<READS>::GetVarInt()
{
    uint32_t value = 0;
    uint64_t index = m_pos;
    const uint64_t size = m_data.size();
    const uint8_t* pData = m_data.data();
    for (;;) {
        if (index >= size) [[unlikely]] {
            FailByteAccess(index);
            return 0;
        }
        const uint8_t b = pData[index++];
        if ((b & 0x80) == 0) {
            value |= b;
            break;
        }
        value = (value | (b & 0x7Fu)) << 7;
    }
    SetPos(index);
    return value;
}

template <PacketReads READS>
inline void PacketT<READS>::PutVarInt(uint32_t v)
{
    // One room check for the whole number, then the groups most significant
    // first; every group but the last carries the continuation bit.
    const uint32_t count = v > 0x0FFFFFFF ? 5 : v > 0x1FFFFF ? 4 : v > 0x3FFF ? 3 : v >= 0x80 ? 2 : 1;
    uint8_t* p = TakeWrite(count, "m_pos + sizeof(T) <= m_data.size()");
    for (uint32_t i = count - 1; i > 0; --i) {
        *p++ = static_cast<uint8_t>((v >> (7 * i)) | 0x80);
    }
    *p = static_cast<uint8_t>(v & 0x7F);
}

// ---------------------------------------------------------------------------
// Runs of fixed-size fields.

template <PacketReads READS>
template <class F>
inline void PacketT<READS>::ReadFields(uint64_t width, F&& fields)
{
    if (HasRoom(width)) [[likely]] {
        const uint8_t* const pStart = m_data.data() + m_pos;
        PacketFieldReader reader(pStart);
        fields(reader);
        const auto taken = static_cast<uint64_t>(reader.GetPointer() - pStart);
        ZUN_ASSERT_MSG(taken <= width, "Packet: a run of fields read past its width");
        m_pos += taken;
        return;
    }
    HideRunPosition();
    fields(*this);
}

template <PacketReads READS>
template <class F>
inline void PacketT<READS>::WriteFields(uint64_t width, F&& fields)
{
    if (HasRunRoom(width)) [[likely]] {
        uint8_t* const pStart = m_data.data() + m_pos;
        PacketFieldWriter writer(pStart);
        fields(writer);
        const auto taken = static_cast<uint64_t>(writer.GetPointer() - pStart);
        ZUN_ASSERT_MSG(taken <= width, "Packet: a run of fields wrote past its width");
        m_pos += taken;
        return;
    }
    RunFieldByField(std::forward<F>(fields));
}

// ---------------------------------------------------------------------------
// Byte arrays.

template <PacketReads READS>
inline void PacketT<READS>::PutBytes(const void* val, uint64_t size)
{
    if (size == 0) {
        return;
    }
    ZUN_PACKET_WRITE_CHECK(size <= m_data.size() - m_pos, "m_pos + size <= m_data.size()");
    ZUN_ASSERT(val != nullptr);
    memcpy(m_data.data() + m_pos, val, size);
    m_pos += size;
}

template <PacketReads READS>
inline void PacketT<READS>::PutBytes(std::span<const uint8_t> bytes, uint64_t offset, uint64_t length)
{
    ZUN_PACKET_WRITE_CHECK(offset <= bytes.size() && length <= bytes.size() - offset,
                           "offset + length <= bytes.size()");
    PutBytes(bytes.data() + offset, length);
}

template <PacketReads READS>
inline void PacketT<READS>::GetBytes(void* pBuffer, uint64_t length)
{
    if (!HasRoom(length)) [[unlikely]] {
        FailCheck("m_pos + length <= m_data.size()", __LINE__);
        return;
    }
    if (length > 0) {
        memcpy(pBuffer, m_data.data() + m_pos, length);
        m_pos += length;
    }
}

template <PacketReads READS>
template <PacketReads OTHER>
inline void PacketT<READS>::GetBytesToPacket(PacketT<OTHER>& p, uint64_t length)
{
    if (!HasRoom(length)) [[unlikely]] {
        FailCheck("m_pos + length <= m_data.size()", __LINE__);
        return;
    }
    if (length > p.GetSize() - p.GetPos()) [[unlikely]] {
        FailCheck("p.GetPos() + length <= p.GetSize()", __LINE__);
        return;
    }
    if (length > 0) {
        memcpy(p.m_data.data() + p.m_pos, m_data.data() + m_pos, length);
        m_pos += length;
        p.m_pos += length;
    }
}

template <PacketReads READS>
inline void PacketT<READS>::GetBytesAdd(std::span<uint8_t> destination, uint64_t length)
{
    if (!HasRoom(length)) [[unlikely]] {
        FailCheck("m_pos + length <= m_data.size()", __LINE__);
        return;
    }
    ZUN_ASSERT(length <= destination.size());
    const uint8_t* pSource = m_data.data() + m_pos;
    for (uint64_t i = 0; i < length; ++i) {
        destination[i] = static_cast<uint8_t>(pSource[i] - 128);
    }
    m_pos += length;
}

template <PacketReads READS>
template <class E>
inline void PacketT<READS>::GetArrayOf(E* pDestination, uint64_t count, const char* expression, int line, bool swap)
{
    const uint64_t available = (m_data.size() - m_pos) / sizeof(E);
    if (count > available) [[unlikely]] {
        FailCheck(expression, line);
        return;
    }
    if (count == 0) {
        return;
    }
    memcpy(pDestination, m_data.data() + m_pos, count * sizeof(E));
    m_pos += count * sizeof(E);
    if constexpr (sizeof(E) > 1) {
        if (swap) {
            for (uint64_t i = 0; i < count; ++i) {
                pDestination[i] = Swapped(pDestination[i]);
            }
        }
    }
}

template <PacketReads READS>
inline void PacketT<READS>::GetArray(uint8_t* pDestination, uint64_t count)
{
    GetArrayOf(pDestination, count, "m_pos + sizeof(uint8) * count <= m_data.size()", __LINE__, false);
}

template <PacketReads READS>
inline void PacketT<READS>::GetArray(int8_t* pDestination, uint64_t count)
{
    GetArrayOf(pDestination, count, "m_pos + sizeof(int8) * count <= m_data.size()", __LINE__, false);
}

template <PacketReads READS>
inline void PacketT<READS>::GetArray(uint16_t* pDestination, uint64_t count)
{
    GetArrayOf(pDestination, count, "m_pos + sizeof(uint16) * count <= m_data.size()", __LINE__,
               IsLittleEndian());
}

template <PacketReads READS>
inline void PacketT<READS>::GetArray(int16_t* pDestination, uint64_t count)
{
    GetArrayOf(pDestination, count, "m_pos + sizeof(int16) * count <= m_data.size()", __LINE__,
               IsLittleEndian());
}

template <PacketReads READS>
inline void PacketT<READS>::GetArrayLE(uint16_t* pDestination, uint64_t count)
{
    GetArrayOf(pDestination, count, "m_pos + sizeof(uint16) * count <= m_data.size()", __LINE__, IsBigEndian());
}

template <PacketReads READS>
inline void PacketT<READS>::XteaEncrypt(const uint32_t (&key)[4], int32_t start, int32_t end)
{
    Xtea(key, start, end, true);
}

template <PacketReads READS>
inline void PacketT<READS>::XteaDecrypt(const uint32_t (&key)[4], int32_t start, int32_t end)
{
    Xtea(key, start, end, false);
}

template <PacketReads READS>
inline bool PacketT<READS>::RsaEncrypt(const BigInteger& rsae, const BigInteger& rsan)
{
    return Rsa(rsae, rsan, false);
}

template <PacketReads READS>
inline bool PacketT<READS>::RsaEncryptWithZeroByte(const BigInteger& rsae, const BigInteger& rsan)
{
    return Rsa(rsae, rsan, true);
}

} // namespace zun
