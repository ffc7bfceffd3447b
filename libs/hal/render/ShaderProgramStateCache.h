#pragma once
// The last values set for a shader program's uniforms, so that a setter can
// skip the GL upload when nothing changed. Values are kept per uniform
// location in blocks of sixteen 32-bit words (a 4 x 4 matrix, or four
// vectors): value k of a call at location L sits in the block of key
// L + k / 16, at word k mod 16. A new block is filled with 0xDD bytes, so a
// first comparison normally reports a change.
//
// The owner program's main thread uses it, unless the program was made with
// SHADER_THREAD_SAFE_CACHE: then every operation holds the cache's mutex.
// It only compares and stores; it never calls GL.

#include "libs/vmk/SmallContainers.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace zun {

class ShaderProgram;

class ShaderProgramStateCache {
public:
    static constexpr uint32_t BLOCK_WORDS = 16;
    static constexpr uint8_t FILL_BYTE = 0xDD;

    // Takes the owner, its thread rule from its flags, and forgets every
    // block.
    bool Init(const ShaderProgram& program);
    // The same for a cache without an owner program.
    bool Init(uint8_t compileFlags);
    void Clear();
    // Refills the blocks covering `floatCount` values at `location`.
    void Invalidate(int32_t location, uint32_t floatCount);
    // Each answers whether the values differed from the cached ones, and
    // stores them when they did.
    bool SetScalar(int32_t location, const void* pValue);
    // `pSrcData` is 16-byte aligned; its first three values count.
    bool SetVector3(int32_t location, const float* pSrcData);
    bool SetVector4(int32_t location, const float* pValues);
    // At least two values, compared four at a time.
    bool SetFloats(int32_t location, uint32_t floatCount, const float* pValues, uint32_t layoutFlag);

    // Blocks held (tests).
    uint32_t GetBlockCount() const;

private:
    using Block = std::array<uint32_t, BLOCK_WORDS>;

    Block& GetBlock(int32_t key);
    // The owner program's thread is the main thread.
    static bool IsOwnerThread();
    void CheckThread() const;
    // Compares `count` words of the block from `first` with the values, and
    // stores them when they differ.
    static bool CompareAndStore(Block& block, uint32_t first, const void* pValues, uint32_t count);

    vmk::flat_map<int32_t, Block> m_entries;
    const ShaderProgram* m_pProgram = nullptr;
    mutable std::mutex m_mutex;
    bool m_isThreadSafe = false;
};

} // namespace zun
