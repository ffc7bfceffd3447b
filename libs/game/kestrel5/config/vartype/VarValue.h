#pragma once
// One variable value of any of the four base kinds, with its kind. Copies,
// moves, compares and hashes without knowing the kind. The empty value has
// no kind, hashes to 0 and equals only another empty value.

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/coord/CoordFine.h"
#include "libs/math/FloatToInt.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/FixedAny.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

// hx ^ hy ^ hz, then | hl: each coordinate multiplied in float by its factor
// and truncated toward zero to 64 bits (saturating), and the level shifted
// left by 30 within 32 bits.
template <>
struct vmk::FixedAnyHash<zun::game::CoordFine> {
    uint64_t operator()(const zun::game::CoordFine& value) const
    {
        constexpr float X_FACTOR = 73856096.0f;
        constexpr float Y_FACTOR = 19349652.0f;
        constexpr float Z_FACTOR = 83492792.0f;
        const float hx = value.x * X_FACTOR;
        const float hy = value.y * Y_FACTOR;
        const float hz = value.z * Z_FACTOR;
        const uint64_t mixed = static_cast<uint64_t>(zun::TruncateToInt64(hx)) ^
                               static_cast<uint64_t>(zun::TruncateToInt64(hy)) ^
                               static_cast<uint64_t>(zun::TruncateToInt64(hz));
        const uint32_t hl = static_cast<uint32_t>(value.level) << 30;
        return mixed | hl;
    }
};

namespace zun::game {

class VarValue {
public:
    VarValue() = default;
    VarValue(const VarValue& other) = default;
    VarValue(VarValue&& other) noexcept
        : m_type(std::exchange(other.m_type, nullptr))
        , m_value(std::move(other.m_value))
    {
    }
    // Copies the source first, then exchanges it in; the former value goes
    // with the copy.
    VarValue& operator=(const VarValue& other)
    {
        if (this != &other) {
            VarValue copy(other);
            swap(copy);
        }
        return *this;
    }
    VarValue& operator=(VarValue&& other) noexcept
    {
        if (this != &other) {
            m_type = std::exchange(other.m_type, nullptr);
            m_value = std::move(other.m_value);
        }
        return *this;
    }
    ~VarValue() = default;

    static VarValue OfInt(int32_t value)
    {
        VarValue result;
        result.SetInt(value);
        return result;
    }
    static VarValue OfLong(int64_t value)
    {
        VarValue result;
        result.SetLong(value);
        return result;
    }
    static VarValue OfString(std::string_view text)
    {
        VarValue result;
        result.SetString(text);
        return result;
    }
    static VarValue OfCoordFine(const CoordFine& value)
    {
        VarValue result;
        result.SetCoordFine(value);
        return result;
    }

    // The kind in m_type becomes the setter's; the former value is destroyed
    // after the new one is in place.
    void SetInt(int32_t value)
    {
        m_value.Set<int32_t>(value);
        m_type = BaseVarType::INTEGER;
    }
    void SetLong(int64_t value)
    {
        m_value.Set<int64_t>(value);
        m_type = BaseVarType::LONG;
    }
    void SetString(std::string_view text)
    {
        m_value.Set<vmk::string>(vmk::string(text));
        m_type = BaseVarType::STRING;
    }
    void SetString(const char* text) { SetString(std::string_view(text)); }
    void SetString(vmk::string&& text)
    {
        m_value.Set<vmk::string>(std::move(text));
        m_type = BaseVarType::STRING;
    }
    void SetCoordFine(const CoordFine& value)
    {
        m_value.Set<CoordFine>(value);
        m_type = BaseVarType::COORDFINE;
    }

    // Taking a value of another kind, or of an empty value, is fatal.
    int32_t GetInt() const
    {
        ZUN_ASSERT(m_type == BaseVarType::INTEGER);
        return m_value.Get<int32_t>();
    }
    int64_t GetLong() const
    {
        ZUN_ASSERT(m_type == BaseVarType::LONG);
        return m_value.Get<int64_t>();
    }
    const vmk::string& GetString() const
    {
        ZUN_ASSERT(m_type == BaseVarType::STRING);
        return m_value.Get<vmk::string>();
    }
    const CoordFine& GetCoordFine() const
    {
        ZUN_ASSERT(m_type == BaseVarType::COORDFINE);
        return m_value.Get<CoordFine>();
    }

    // Null for the empty value.
    const BaseVarType* GetType() const { return m_type; }
    bool IsEmpty() const { return m_type == nullptr; }
    // Back to the empty value.
    void Reset()
    {
        m_type = nullptr;
        m_value.Reset();
    }

    uint64_t Hash() const { return m_value.Hash(); }

    void swap(VarValue& other) noexcept
    {
        std::swap(m_type, other.m_type);
        m_value.swap(other.m_value);
    }

    // Different kinds are unequal; two empty values are equal. Texts compare
    // byte for byte; coordinates by level and by x, y and z as floats.
    friend bool operator==(const VarValue& a, const VarValue& b)
    {
        if (a.m_type != b.m_type) {
            return false;
        }
        if (a.m_type == nullptr) {
            return true;
        }
        if (a.m_type == BaseVarType::INTEGER) {
            return a.GetInt() == b.GetInt();
        }
        if (a.m_type == BaseVarType::LONG) {
            return a.GetLong() == b.GetLong();
        }
        if (a.m_type == BaseVarType::STRING) {
            return a.GetString() == b.GetString();
        }
        if (a.m_type == BaseVarType::COORDFINE) {
            const CoordFine& ca = a.GetCoordFine();
            const CoordFine& cb = b.GetCoordFine();
            return ca.level == cb.level && ca.x == cb.x && ca.y == cb.y && ca.z == cb.z;
        }
        // A kind pointer that is none of the four: a broken value of ours.
        ZUN_FAIL("Unhandled VarValue type");
    }

private:
    const BaseVarType* m_type = nullptr;
    vmk::FixedAny m_value;
};

// For hash maps keyed by values.
struct VarValueHash {
    size_t operator()(const VarValue& value) const { return static_cast<size_t>(value.Hash()); }
};

} // namespace zun::game
