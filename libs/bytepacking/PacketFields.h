#pragma once
// Cursors over a run of fixed-size packet fields whose room was checked once
// (PacketT::ReadFields, PacketT::WriteFields): they read or write at a byte
// pointer and move it, with no check of their own. The packet's own fixed-size
// accessors take their room and then decode through these, so both read and
// write every field with the same byte order.

#include "libs/codec/ByteOrder.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace zun {

// The value types of the template accessors.
template <class T>
concept PacketValue = (std::integral<T> && !std::same_as<T, bool> && sizeof(T) <= 8) || std::same_as<T, float>;

namespace packet_bytes {

template <PacketValue T>
inline T Load(const uint8_t* pBytes)
{
    T value;
    memcpy(&value, pBytes, sizeof(T));
    return value;
}

template <PacketValue T>
inline void Store(uint8_t* pBytes, T value)
{
    memcpy(pBytes, &value, sizeof(T));
}

template <PacketValue T>
inline T Swapped(T value)
{
    if constexpr (sizeof(T) == 1) {
        return value;
    } else if constexpr (std::same_as<T, float>) {
        return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(value)));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(value)));
    } else {
        return static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(value)));
    }
}

template <PacketValue T>
inline T FromBig(T value)
{
    return IsLittleEndian() ? Swapped(value) : value;
}

template <PacketValue T>
inline T FromLittle(T value)
{
    return IsBigEndian() ? Swapped(value) : value;
}

} // namespace packet_bytes

// Reads fixed-size fields at a pointer; the names and byte orders are the
// packet's (see Packet.h).
class PacketFieldReader {
public:
    explicit PacketFieldReader(const uint8_t* pBytes) : m_p(pBytes) {}
    const uint8_t* GetPointer() const { return m_p; }

    template <PacketValue T>
    T Get()
    {
        return packet_bytes::FromBig(Take<T>());
    }
    template <PacketValue T>
    T GetLE()
    {
        return packet_bytes::FromLittle(Take<T>());
    }
    void Skip(uint64_t size) { m_p += size; }

    uint8_t GetUInt8() { return Get<uint8_t>(); }
    int8_t GetInt8() { return Get<int8_t>(); }
    uint16_t GetUInt16() { return Get<uint16_t>(); }
    int16_t GetInt16() { return Get<int16_t>(); }
    uint32_t GetUInt32() { return Get<uint32_t>(); }
    int32_t GetInt32() { return Get<int32_t>(); }
    int64_t GetInt64() { return Get<int64_t>(); }
    float GetFloat() { return Get<float>(); }

    uint8_t GetUInt8Add() { return static_cast<uint8_t>(*m_p++ - 128); }
    uint8_t GetUInt8Neg() { return static_cast<uint8_t>(0u - *m_p++); }
    uint8_t GetUInt8Sub() { return static_cast<uint8_t>(128u - *m_p++); }
    int8_t GetInt8Add() { return static_cast<int8_t>(GetUInt8Add()); }
    int8_t GetInt8Neg() { return static_cast<int8_t>(GetUInt8Neg()); }
    int8_t GetInt8Sub() { return static_cast<int8_t>(GetUInt8Sub()); }
    uint32_t GetUInt16Add()
    {
        const uint8_t* p = Advance(2);
        return (uint32_t(p[0]) << 8) | uint8_t(p[1] - 128);
    }
    int32_t GetInt16Add() { return static_cast<int16_t>(static_cast<uint16_t>(GetUInt16Add())); }
    uint32_t GetUInt16LEAdd()
    {
        const uint8_t* p = Advance(2);
        return (uint32_t(p[1]) << 8) | uint8_t(p[0] - 128);
    }
    int32_t GetUInt24()
    {
        const uint8_t* p = Advance(3);
        return static_cast<int32_t>((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    }
    int32_t GetUInt24LE()
    {
        const uint8_t* p = Advance(3);
        return static_cast<int32_t>((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
    }
    int32_t GetUInt24ME()
    {
        const uint8_t* p = Advance(3);
        return static_cast<int32_t>((uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 8) | p[2]);
    }
    int32_t GetUInt24IME()
    {
        const uint8_t* p = Advance(3);
        return static_cast<int32_t>((uint32_t(p[0]) << 16) | (uint32_t(p[2]) << 8) | p[1]);
    }
    int32_t GetInt32LE() { return static_cast<int32_t>(GetLE<uint32_t>()); }
    int32_t GetInt32ME() { return static_cast<int32_t>(std::rotr(GetLE<uint32_t>(), 16)); }
    int32_t GetInt32IME() { return static_cast<int32_t>(std::rotr(Get<uint32_t>(), 16)); }

private:
    const uint8_t* Advance(uint64_t width)
    {
        const uint8_t* p = m_p;
        m_p += width;
        return p;
    }
    template <PacketValue T>
    T Take()
    {
        return packet_bytes::Load<T>(Advance(sizeof(T)));
    }

    const uint8_t* m_p;
};

// Writes fixed-size fields at a pointer; the names and byte orders are the
// packet's (see Packet.h).
class PacketFieldWriter {
public:
    explicit PacketFieldWriter(uint8_t* pBytes) : m_p(pBytes) {}
    uint8_t* GetPointer() const { return m_p; }

    template <PacketValue T>
    void Put(T val)
    {
        packet_bytes::Store(Advance(sizeof(T)), packet_bytes::FromBig(val));
    }
    template <PacketValue T>
    void PutLE(T val)
    {
        packet_bytes::Store(Advance(sizeof(T)), packet_bytes::FromLittle(val));
    }

    void PutUInt8(uint8_t val) { Put<uint8_t>(val); }
    void PutUInt16(uint16_t val) { Put<uint16_t>(val); }
    void PutInt32(int32_t val) { Put<int32_t>(val); }
    void PutInt64(int64_t val) { Put<int64_t>(val); }
    void PutFloat(float val) { Put<float>(val); }
    void PutByte(uint8_t val) { *m_p++ = val; }

    void PutUInt8Add(uint32_t v) { *m_p++ = static_cast<uint8_t>(v + 128); }
    void PutUInt8Neg(uint32_t v) { *m_p++ = static_cast<uint8_t>(0u - v); }
    void PutUInt8Sub(uint32_t v) { *m_p++ = static_cast<uint8_t>(128u - v); }
    void PutUInt16LE(uint32_t v) { PutLE(static_cast<uint16_t>(v)); }
    void PutUInt16Add(uint32_t v)
    {
        uint8_t* p = Advance(2);
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v + 128);
    }
    void PutUInt16LEAdd(uint32_t v)
    {
        uint8_t* p = Advance(2);
        p[0] = static_cast<uint8_t>(v + 128);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    void PutUInt24(uint32_t v)
    {
        uint8_t* p = Advance(3);
        p[0] = static_cast<uint8_t>(v >> 16);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v);
    }
    void PutUInt24LE(uint32_t v)
    {
        uint8_t* p = Advance(3);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    }
    void PutInt32LE(int32_t v) { PutLE(static_cast<uint32_t>(v)); }
    // The little-endian bytes of the value with its halves exchanged.
    void PutInt32ME(int32_t v) { PutLE(std::rotr(static_cast<uint32_t>(v), 16)); }
    // The big-endian bytes of the value with its halves exchanged.
    void PutInt32IME(int32_t v) { Put(std::rotr(static_cast<uint32_t>(v), 16)); }
    // Bytes 5..2 as one big-endian word, then bytes 1..0.
    void PutUInt48(uint64_t v)
    {
        Put(static_cast<uint32_t>(v >> 16));
        Put(static_cast<uint16_t>(v));
    }

private:
    uint8_t* Advance(uint64_t width)
    {
        uint8_t* p = m_p;
        m_p += width;
        return p;
    }

    uint8_t* m_p;
};

} // namespace zun
