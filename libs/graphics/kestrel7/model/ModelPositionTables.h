#pragma once
// The position tables through which the batches of one model agree on what
// lies at a shared position: the summed normal of every smooth batch's
// vertices there (normal welding), or the bone that moves it (bone sharing).
// The model fills one table from all its batches, then hands it to each.
//
// A position is hashed by its coordinates times three primes, converted to
// 64-bit integers, XORed and taken modulo the bucket count as an unsigned
// number; entries within a bucket are matched by exact coordinates.

#include "libs/vmk/Containers.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace zun::graphics {

template <class Value>
class ModelPositionTable {
public:
    struct Entry {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        Value value{};
    };

    explicit ModelPositionTable(uint32_t bucketCount) : m_buckets(bucketCount > 0 ? bucketCount : 1) {}

    static uint64_t Bucket(float x, float y, float z, uint32_t bucketCount)
    {
        // Single-precision products, converted toward zero. A coordinate so
        // large (or not a number) that its product leaves the 64-bit range
        // hashes as 0 instead of overflowing the conversion.
        const auto key = [](float value, float prime) -> int64_t {
            const float product = value * prime;
            if (!(std::fabs(product) < 9.0e18f)) {
                return 0;
            }
            return static_cast<int64_t>(product);
        };
        const int64_t hash = key(x, 73856096.0f) ^ key(y, 19349652.0f) ^ key(z, 83492792.0f);
        return static_cast<uint64_t>(hash) % bucketCount;
    }

    uint32_t GetBucketCount() const { return static_cast<uint32_t>(m_buckets.size()); }
    size_t Size() const { return m_size; }

    const Value* Find(float x, float y, float z) const
    {
        for (const Entry& entry : m_buckets[Bucket(x, y, z, GetBucketCount())]) {
            if (entry.x == x && entry.y == y && entry.z == z) {
                return &entry.value;
            }
        }
        return nullptr;
    }
    Value* Find(float x, float y, float z)
    {
        return const_cast<Value*>(std::as_const(*this).Find(x, y, z));
    }

    // Where an entry lies: its bucket and its place in that bucket. Entries
    // are never removed, so a slot stays valid while the table grows (a
    // pointer may not: a bucket moves its entries when it grows).
    struct Slot {
        uint32_t bucket = 0;
        uint32_t index = 0;
    };

    // The slot of the position, inserting `value` when the position is new;
    // the flag tells whether it was inserted.
    std::pair<Slot, bool> InsertSlot(float x, float y, float z, const Value& value)
    {
        const auto bucketIndex = static_cast<uint32_t>(Bucket(x, y, z, GetBucketCount()));
        auto& bucket = m_buckets[bucketIndex];
        for (size_t i = 0; i < bucket.size(); ++i) {
            const Entry& entry = bucket[i];
            if (entry.x == x && entry.y == y && entry.z == z) {
                return {Slot{bucketIndex, static_cast<uint32_t>(i)}, false};
            }
        }
        bucket.push_back(Entry{x, y, z, value});
        ++m_size;
        return {Slot{bucketIndex, static_cast<uint32_t>(bucket.size() - 1)}, true};
    }
    Value& At(Slot slot) { return m_buckets[slot.bucket][slot.index].value; }
    const Value& At(Slot slot) const { return m_buckets[slot.bucket][slot.index].value; }

    // The value at the position, inserting `value` when the position is new;
    // the flag tells whether it was inserted.
    std::pair<Value*, bool> Insert(float x, float y, float z, const Value& value)
    {
        const auto [slot, inserted] = InsertSlot(x, y, z, value);
        return {&At(slot), inserted};
    }

    template <class Visit>
    void ForEach(Visit&& visit)
    {
        for (auto& bucket : m_buckets) {
            for (Entry& entry : bucket) {
                visit(entry);
            }
        }
    }

private:
    vmk::vector<vmk::vector<Entry>> m_buckets;
    size_t m_size = 0;
};

// What the model knows of one position for welding: how many vertices of
// its smooth batches lie there, and (once the model has normalised the sum)
// their common unit normal.
struct WeldedNormal {
    int32_t count = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

using ModelNormalTable = ModelPositionTable<WeldedNormal>;
// The model bone id at a position, 0xFFFF for none.
using ModelBoneTable = ModelPositionTable<uint16_t>;

} // namespace zun::graphics
