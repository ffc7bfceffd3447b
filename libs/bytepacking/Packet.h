#pragma once
// The byte buffer with a read/write position through which every binary
// format is read or written. Multi-byte values are big-endian unless the
// accessor's name says otherwise.
//
// Two forms share one implementation:
// - Packet (PacketT<PacketReads::Fatal>): every bound violation is a fatal
//   check. For data our own code wrote (outgoing messages, our own files).
// - CheckedPacket (PacketT<PacketReads::Checked>): a read past the data, a
//   string without terminator or a bad position does not stop the program;
//   the packet marks itself failed, moves to its end and the read gives 0 (or
//   an empty string). Every later read fails the same way, so a decoder may
//   read a whole record and test HasFailed() once before it uses the result.
//   For everything that arrives from outside (server messages, content).
// Writes are fatal checks in both forms: only our own code writes.

#include "libs/bytepacking/PacketFields.h"
#include "libs/codec/ByteOrder.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zun {

class BigInteger;

enum class PacketReads : uint8_t { Fatal, Checked };

template <PacketReads READS = PacketReads::Fatal>
class PacketT {
public:
    static constexpr bool CHECKED = READS == PacketReads::Checked;

    PacketT() = default;
    // `size` zero bytes.
    explicit PacketT(uint64_t size) : m_data(size) {}
    // A copy of the bytes, position 0.
    PacketT(const void* pBytes, uint64_t size);
    PacketT(const PacketT& other) = default;
    PacketT& operator=(const PacketT& other) = default;
    PacketT(PacketT&& other) noexcept
        : m_data(std::move(other.m_data))
        , m_pos(std::exchange(other.m_pos, 0))
        , m_failed(std::exchange(other.m_failed, FailureFlag{}))
    {
    }
    PacketT& operator=(PacketT&& other) noexcept
    {
        if (this != &other) {
            m_data = std::move(other.m_data);
            m_pos = std::exchange(other.m_pos, 0);
            m_failed = std::exchange(other.m_failed, FailureFlag{});
        }
        return *this;
    }
    // Takes over the other form's bytes and position without copying them
    // (a message that crosses from a checked reader to a fatal one, or back);
    // the failure state starts clear.
    template <PacketReads OTHER>
        requires(OTHER != READS)
    explicit PacketT(PacketT<OTHER>&& other) noexcept
        : m_data(std::move(other.m_data))
        , m_pos(std::exchange(other.m_pos, 0))
    {
    }
    ~PacketT() = default;

    // Position and storage.
    uint64_t GetPos() const { return m_pos; }
    uint64_t GetSize() const { return m_data.size(); }
    uint64_t GetRemaining() const { return m_data.size() - m_pos; }
    uint8_t* GetData() { return m_data.data(); }
    const uint8_t* GetData() const { return m_data.data(); }
    // New storage of `size` zero bytes; position 0.
    void Resize(uint64_t size)
    {
        m_data.Resize(size, 0);
        m_pos = 0;
    }
    // New storage of `size` bytes left as the allocator gave them; position
    // 0. For writers that fill every byte before anything reads them (the
    // decompressors), which would otherwise pay for a pass of zeroes.
    void ResizeUninitialised(uint64_t size)
    {
        m_data.Resize(size, vmk::Array<uint8_t>::UNINITIALISED);
        m_pos = 0;
    }
    // Storage of `size` bytes that keeps the first min(old, new) bytes and
    // leaves the rest as the allocator gave them; the position stays unless
    // it would pass the end. For writers whose output grows as they make it.
    void ResizeKeepingBytes(uint64_t size)
    {
        using Storage = vmk::Array<uint8_t>;
        m_data.Resize(size, Storage::ALLOW_REALLOCATION | Storage::KEEP_ELEMENTS | Storage::UNINITIALISED);
        m_pos = m_pos < size ? m_pos : size;
    }
    // Exchanges the bytes, size, position and failure state.
    void Swap(PacketT& other) noexcept
    {
        m_data.Swap(other.m_data);
        std::swap(m_pos, other.m_pos);
        std::swap(m_failed, other.m_failed);
    }
    void SetPos(uint64_t _pos);
    void Skip(uint64_t _size);

    // Whether a checked read has failed; always false for the fatal form.
    bool HasFailed() const
    {
        if constexpr (CHECKED) {
            return m_failed;
        } else {
            return false;
        }
    }

    // Template accessors: sizeof(T) bytes; float as its IEEE-754 pattern.
    template <PacketValue T>
    T Get();
    template <PacketValue T>
    T GetLE();
    template <PacketValue T>
    void Put(T val);
    template <PacketValue T>
    void PutLE(T val);

    uint8_t GetUInt8() { return Get<uint8_t>(); }
    int8_t GetInt8() { return Get<int8_t>(); }
    uint16_t GetUInt16() { return Get<uint16_t>(); }
    int16_t GetInt16() { return Get<int16_t>(); }
    uint32_t GetUInt32() { return Get<uint32_t>(); }
    int32_t GetInt32() { return Get<int32_t>(); }
    int64_t GetInt64() { return Get<int64_t>(); }
    float GetFloat() { return Get<float>(); }
    void PutUInt8(uint8_t val) { Put<uint8_t>(val); }
    void PutUInt16(uint16_t val) { Put<uint16_t>(val); }
    void PutInt32(int32_t val) { Put<int32_t>(val); }
    void PutInt64(int64_t val) { Put<int64_t>(val); }
    void PutFloat(float val) { Put<float>(val); }
    // The one-byte writer of message kinds.
    void PutByte(uint8_t val);

    // Fixed-pattern accessors; byte k of v is (v >> 8k) & 0xff.
    void PutUInt8Add(uint32_t v);  // (v + 128)
    void PutUInt8Neg(uint32_t v);  // (-v)
    void PutUInt8Sub(uint32_t v);  // (128 - v)
    uint8_t GetUInt8Add();
    uint8_t GetUInt8Neg();
    uint8_t GetUInt8Sub();
    int8_t GetInt8Add() { return static_cast<int8_t>(GetUInt8Add()); }
    int8_t GetInt8Neg() { return static_cast<int8_t>(GetUInt8Neg()); }
    int8_t GetInt8Sub() { return static_cast<int8_t>(GetUInt8Sub()); }
    void PutUInt16LE(uint32_t v);     // byte 0, byte 1
    void PutUInt16Add(uint32_t v);    // byte 1, byte 0 + 128
    void PutUInt16LEAdd(uint32_t v);  // byte 0 + 128, byte 1
    uint32_t GetUInt16Add();
    int32_t GetInt16Add();
    uint32_t GetUInt16LEAdd();
    void PutUInt24(uint32_t v);    // byte 2, byte 1, byte 0
    void PutUInt24LE(uint32_t v);  // byte 0, byte 1, byte 2
    int32_t GetUInt24();
    int32_t GetUInt24LE();
    int32_t GetUInt24ME();   // byte 1, byte 2, byte 0
    int32_t GetUInt24IME();  // byte 2, byte 0, byte 1
    void PutInt32LE(int32_t v);   // byte 0, 1, 2, 3
    void PutInt32ME(int32_t v);   // byte 2, 3, 0, 1
    void PutInt32IME(int32_t v);  // byte 1, 0, 3, 2
    int32_t GetInt32LE();
    int32_t GetInt32ME();
    int32_t GetInt32IME();
    void PutUInt48(uint64_t v);  // byte 5 down to byte 0

    // Variable-length integers.
    uint32_t GetSmart();        // 1 byte 0..127, or 2 bytes - 0x8000
    int32_t GetSignedSmart();   // 1 byte - 64, or 2 bytes - 0xC000
    int32_t GetBigSmart();      // 2 bytes (0x7FFF is -1), or 4 bytes with bit 31 cleared
    int32_t GetSmart2Or4();     // 2 bytes, or 4 bytes with bit 31 cleared
    uint32_t GetVarInt();       // 7-bit groups, most significant first
    void PutVarInt(uint32_t v);

    // NUL-terminated strings. Text in memory is UTF-8; in the packet it is
    // Windows-1252. The leading-zero flag puts (or expects) one 0 byte
    // before the text.
    void PutString(const char* text, uint32_t length, bool leadingZero);
    void PutString(std::string_view text, bool leadingZero = false)
    {
        PutString(text.data(), static_cast<uint32_t>(text.size()), leadingZero);
    }
    // Returns the number of code-page bytes before the terminator.
    uint32_t GetString(vmk::string& destination, bool leadingZero = false);
    // The same with raw bytes, no conversion.
    void PutCString(const char* bytes, uint32_t length, bool leadingZero = false);
    uint32_t GetCString(vmk::string& destination, bool leadingZero = false);

    // A run of fixed-size fields with one room check: calls `fields` with a
    // PacketFieldReader (or PacketFieldWriter) over the next `width` bytes,
    // which reads (writes) them unchecked, and moves the position past what
    // it took. `fields` must take at most `width` bytes. Where the run does
    // not fit, `fields` is called with the packet itself instead, so every
    // field is checked on its own exactly as it would be without the run:
    // the fields before the end are read (written), and the first one beyond
    // it fails as that accessor fails. `fields` is therefore a generic
    // callable, `[&](auto& r) { ... }`, using the accessors both types share.
    template <class F>
    void ReadFields(uint64_t width, F&& fields);
    template <class F>
    void WriteFields(uint64_t width, F&& fields);

    // Byte arrays. A count of 0 writes nothing and checks nothing.
    void PutBytes(const void* val, uint64_t size);
    void PutBytes(std::span<const uint8_t> bytes) { PutBytes(bytes.data(), bytes.size()); }
    void PutBytes(std::span<const uint8_t> bytes, uint64_t offset, uint64_t length);
    void GetBytes(void* pBuffer, uint64_t length);
    // Copies into `p` at its position; both positions advance.
    template <PacketReads OTHER>
    void GetBytesToPacket(PacketT<OTHER>& p, uint64_t length);
    // Stores (b - 128) & 0xff of each byte; `destination` holds `length`.
    void GetBytesAdd(std::span<uint8_t> destination, uint64_t length);
    void GetArray(uint8_t* pDestination, uint64_t count);
    void GetArray(int8_t* pDestination, uint64_t count);
    void GetArray(uint16_t* pDestination, uint64_t count);
    void GetArray(int16_t* pDestination, uint64_t count);
    void GetArrayLE(uint16_t* pDestination, uint64_t count);

    // In-place XTEA (32 cycles) over the whole 8-byte blocks of
    // [start, end); a partial tail is left alone; the position is kept.
    void XteaEncrypt(const uint32_t (&key)[4], int32_t start, int32_t end);
    void XteaDecrypt(const uint32_t (&key)[4], int32_t start, int32_t end);

    // Replaces the bytes [0, pos) by the RSA block: a 2-byte big-endian
    // length L and c = m^e mod n (L bytes, minimal); the second form writes
    // L + 1 as the length and a 0 byte before c. The modulus must be longer
    // than the data. False, with the packet unchanged, when the modular
    // power fails ("BigInteger::PowMod failed").
    bool RsaEncrypt(const BigInteger& rsae, const BigInteger& rsan);
    bool RsaEncryptWithZeroByte(const BigInteger& rsae, const BigInteger& rsan);

    // Debug text of the bytes [first, end): hex, runs of letters as text,
    // '^' at the position.
    vmk::string ToString(uint64_t first, uint64_t end) const;

protected:
    // Cold paths of the checks. The fatal form stops inside them.
    bool FailPos(uint64_t checkedPos, const char* expression, int line);
    const uint8_t* FailByteAccess(uint64_t first);
    bool FailCheck(const char* expression, int line);
    [[noreturn]] void FailWrite(const char* expression);
    // Takes the 0 byte before a string; false (and a checked packet failed)
    // for any other byte or none.
    bool TakeLeadingZero();
    void MarkFailed()
    {
        if constexpr (CHECKED) {
            m_failed = true;
            m_pos = m_data.size();
        }
    }

    // Rule of the template reads: advance first, then check the position.
    bool AdvanceChecked(uint64_t width)
    {
        m_pos += width;
        if (m_pos <= m_data.size()) [[likely]] {
            return true;
        }
        return FailPos(m_pos, "m_pos <= m_data.size()", __LINE__);
    }
    // Rule of the byte-composed reads: advance first; the first byte beyond
    // the data fails the array's element access.
    const uint8_t* TakeBytes(uint64_t width)
    {
        const uint64_t start = m_pos;
        m_pos += width;
        if (m_pos <= m_data.size()) [[likely]] {
            return m_data.data() + start;
        }
        return FailByteAccess(start);
    }
    // The byte at the position without moving, through the element access.
    const uint8_t* PeekByte()
    {
        if (m_pos < m_data.size()) [[likely]] {
            return m_data.data() + m_pos;
        }
        return FailByteAccess(m_pos);
    }
    // Checks room for a write of `width` bytes, advances, and gives where the
    // bytes go. The position is final before the bytes are stored, so the
    // stores (which may alias anything) do not force it to be read again.
    uint8_t* TakeWrite(uint64_t width, const char* expression)
    {
        const uint64_t pos = m_pos;
        // Signed end offset: no buffer comes near 2^63 bytes, so the sum
        // cannot wrap, and a position beyond the end (which the setters never
        // leave) fails rather than wrapping into a pass.
        const int64_t end = static_cast<int64_t>(pos) + static_cast<int64_t>(width);
        if (end > static_cast<int64_t>(m_data.size())) [[unlikely]] {
            FailWrite(expression);
        }
        m_pos = pos + width;
        return m_data.data() + pos;
    }
    // Room for a read of `length` bytes, without overflow.
    bool HasRoom(uint64_t length) const { return length <= m_data.size() - m_pos; }

    // Gives the field-by-field path of a run (ReadFields, WriteFields) the
    // position as a value the compiler cannot trace. Otherwise it derives
    // that path's per-field checks (pos + 1, pos + 3, ...) from the caller's
    // record loop and keeps each as an induction variable of its own, which
    // the run's fast path pays for on every record: PacketGetMixed went from
    // 0.77 to 0.90 of the plain memcpy loop with it. It emits no instruction.
    void HideRunPosition()
    {
        uint64_t pos = m_pos;
        asm("" : "+r"(pos));
        m_pos = pos;
    }

    // HasRoom for a run of writes, whose width is mostly a constant: `width
    // <= size` and `pos <= size - width` compare against values that stay put
    // across a record loop, where `size - pos` is worked out again for every
    // record. Equal to HasRoom while the position is within the data, and
    // false where it is not.
    bool HasRunRoom(uint64_t width) const { return width <= m_data.size() && m_pos <= m_data.size() - width; }

    // The field-by-field path of a run of writes. A run given as a temporary
    // closure that is trivially copyable (the usual `[i, &v](auto& w) {...}`)
    // is called through a copy made here, behind a pointer the compiler cannot
    // trace. Called directly, the values the closure writes (say `i * 3` of
    // the caller's record loop) are used on both of the run's paths, and the
    // compiler keeps each as a counter of its own, paid for on every record
    // of the fast path; with the copy they are worked out where they are
    // written, as in a plain loop. With HasRunRoom: PacketPutMixed 30 -> 27
    // instructions a record (a plain memcpy loop takes 22), 0.79 -> 0.86 of
    // it. A closure passed by name is called as it is, so what it keeps in
    // itself stays with the caller. Reads keep the direct call: their
    // closures hand results out through references, and the copy made the
    // compiler keep those in memory.
    template <class F>
    void RunFieldByField(F&& fields)
    {
        HideRunPosition();
        using Fields = std::remove_cvref_t<F>;
        if constexpr (!std::is_lvalue_reference_v<F> && std::is_trivially_copyable_v<Fields>) {
            Fields copy(fields);
            Fields* pCopy = &copy;
            asm("" : "+r"(pCopy));
            (*pCopy)(*this);
        } else {
            fields(*this);
        }
    }

    template <class E>
    void GetArrayOf(E* pDestination, uint64_t count, const char* expression, int line, bool swap);
    void Xtea(const uint32_t (&key)[4], int32_t start, int32_t end, bool encrypt);
    bool Rsa(const BigInteger& rsae, const BigInteger& rsan, bool zeroByte);

    template <PacketValue T>
    static T Load(const uint8_t* pBytes)
    {
        return packet_bytes::Load<T>(pBytes);
    }
    template <PacketValue T>
    static void Store(uint8_t* pBytes, T value)
    {
        packet_bytes::Store(pBytes, value);
    }
    template <PacketValue T>
    static T Swapped(T value)
    {
        return packet_bytes::Swapped(value);
    }
    template <PacketValue T>
    static T FromBig(T value)
    {
        return packet_bytes::FromBig(value);
    }
    template <PacketValue T>
    static T FromLittle(T value)
    {
        return packet_bytes::FromLittle(value);
    }

    template <PacketReads>
    friend class PacketT;

    struct NoFailureFlag {};
    using FailureFlag = std::conditional_t<CHECKED, bool, NoFailureFlag>;

    vmk::Array<uint8_t> m_data;
    uint64_t m_pos = 0;
    // Only the checked form carries it; the fatal form stays two words.
    [[no_unique_address]] FailureFlag m_failed{};
};

using Packet = PacketT<PacketReads::Fatal>;
using CheckedPacket = PacketT<PacketReads::Checked>;

} // namespace zun

#include "libs/bytepacking/Packet.inl"
