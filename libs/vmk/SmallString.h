#pragma once
// A string with room for N characters inside the object that moves to the
// heap when it grows beyond them. Used where a fixed-size text usually fits
// (paths, symbol names, report lines) but must never be cut.

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vmk {

template <size_t N>
class SmallString {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr size_t INLINE_CAPACITY = N;

    SmallString() { m_inline[0] = '\0'; }
    SmallString(const char* text) : SmallString() { append(text != nullptr ? std::string_view(text) : std::string_view()); }
    SmallString(std::string_view text) : SmallString() { append(text); }
    SmallString(const SmallString& other) : SmallString() { append(other.view()); }
    SmallString(SmallString&& other) noexcept : SmallString() { MoveFrom(other); }
    ~SmallString() { Release(); }

    SmallString& operator=(const SmallString& other)
    {
        if (this != &other) {
            clear();
            append(other.view());
        }
        return *this;
    }
    SmallString& operator=(SmallString&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_pData = m_inline;
            m_capacity = N;
            m_size = 0;
            m_inline[0] = '\0';
            MoveFrom(other);
        }
        return *this;
    }
    SmallString& operator=(const char* text) { return *this = std::string_view(text != nullptr ? text : ""); }
    SmallString& operator=(std::string_view text)
    {
        clear();
        append(text);
        return *this;
    }

    const char* c_str() const { return m_pData; }
    const char* data() const { return m_pData; }
    char* data() { return m_pData; }
    size_t size() const { return m_size; }
    size_t length() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    bool IsInline() const { return m_pData == m_inline; }
    std::string_view view() const { return {m_pData, m_size}; }
    operator std::string_view() const { return view(); }

    char& operator[](size_t index) { return m_pData[index]; }
    char operator[](size_t index) const { return m_pData[index]; }
    char back() const { return m_size > 0 ? m_pData[m_size - 1] : '\0'; }

    void clear()
    {
        m_size = 0;
        m_pData[0] = '\0';
    }

    void reserve(size_t count)
    {
        if (count > m_capacity) {
            Grow(count);
        }
    }

    void resize(size_t count, char fill = '\0')
    {
        reserve(count);
        if (count > m_size) {
            memset(m_pData + m_size, fill, count - m_size);
        }
        m_size = count;
        m_pData[m_size] = '\0';
    }

    SmallString& append(std::string_view text)
    {
        if (!text.empty()) {
            // The text may point into this string; copy before a reallocation frees it.
            if (m_size + text.size() > m_capacity) {
                const size_t offset = static_cast<size_t>(text.data() - m_pData);
                const bool inside = text.data() >= m_pData && text.data() < m_pData + m_size;
                Grow(m_size + text.size());
                if (inside) {
                    text = std::string_view(m_pData + offset, text.size());
                }
            }
            memmove(m_pData + m_size, text.data(), text.size());
            m_size += text.size();
            m_pData[m_size] = '\0';
        }
        return *this;
    }
    SmallString& append(size_t count, char c)
    {
        reserve(m_size + count);
        memset(m_pData + m_size, c, count);
        m_size += count;
        m_pData[m_size] = '\0';
        return *this;
    }
    void push_back(char c) { append(1, c); }
    SmallString& operator+=(std::string_view text) { return append(text); }
    SmallString& operator+=(char c)
    {
        push_back(c);
        return *this;
    }

    SmallString& AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        AppendFormatV(format, args);
        va_end(args);
        return *this;
    }

    SmallString& AppendFormatV(const char* format, va_list args)
    {
        va_list copy;
        va_copy(copy, args);
        const size_t room = m_capacity - m_size;
        const int needed = vsnprintf(m_pData + m_size, room + 1, format, args);
        if (needed < 0) {
            m_pData[m_size] = '\0';
        } else if (static_cast<size_t>(needed) <= room) {
            m_size += static_cast<size_t>(needed);
        } else {
            Grow(m_size + static_cast<size_t>(needed));
            vsnprintf(m_pData + m_size, static_cast<size_t>(needed) + 1, format, copy);
            m_size += static_cast<size_t>(needed);
        }
        va_end(copy);
        return *this;
    }

    // Removes `count` characters from `pos` (all the rest when count is npos).
    void erase(size_t pos, size_t count = npos)
    {
        if (pos >= m_size) {
            return;
        }
        if (count > m_size - pos) {
            count = m_size - pos;
        }
        memmove(m_pData + pos, m_pData + pos + count, m_size - pos - count + 1);
        m_size -= count;
    }

    size_t find(std::string_view needle, size_t pos = 0) const { return view().find(needle, pos); }
    size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }

    friend bool operator==(const SmallString& a, std::string_view b) { return a.view() == b; }

private:
    void Grow(size_t needed)
    {
        size_t capacity = m_capacity * 2;
        if (capacity < needed) {
            capacity = needed;
        }
        char* pNew = static_cast<char*>(zun::HeapAllocateAligned(capacity + 1, 16));
        memcpy(pNew, m_pData, m_size + 1);
        Release();
        m_pData = pNew;
        m_capacity = capacity;
    }

    void Release()
    {
        if (m_pData != m_inline) {
            zun::HeapFreeAligned(m_pData);
        }
    }

    void MoveFrom(SmallString& other)
    {
        if (other.m_pData == other.m_inline) {
            append(other.view());
            other.clear();
        } else {
            m_pData = other.m_pData;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            other.m_pData = other.m_inline;
            other.m_size = 0;
            other.m_capacity = N;
            other.m_inline[0] = '\0';
        }
    }

    char* m_pData = m_inline;
    size_t m_size = 0;
    size_t m_capacity = N;
    char m_inline[N + 1];
};

} // namespace vmk
