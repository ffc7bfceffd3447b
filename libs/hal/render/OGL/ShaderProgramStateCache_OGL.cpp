#include "libs/hal/render/ShaderProgramStateCache.h"

#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <cstring>

namespace zun {

namespace {

// The cache's lock when the owner asked for one.
std::unique_lock<std::mutex> LockIf(bool threadSafe, std::mutex& mutex)
{
    return threadSafe ? std::unique_lock<std::mutex>(mutex) : std::unique_lock<std::mutex>();
}

} // namespace

bool ShaderProgramStateCache::Init(const ShaderProgram& program)
{
    Init(program.GetCompileFlags());
    m_pProgram = &program;
    return true;
}

bool ShaderProgramStateCache::Init(uint8_t compileFlags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pProgram = nullptr;
    m_isThreadSafe = (compileFlags & SHADER_THREAD_SAFE_CACHE) != 0;
    m_entries.clear();
    return true;
}

bool ShaderProgramStateCache::IsOwnerThread()
{
    return this_thread::IsMainThread();
}

void ShaderProgramStateCache::CheckThread() const
{
    ZUN_ASSERT(m_isThreadSafe || IsOwnerThread());
}

void ShaderProgramStateCache::Clear()
{
    CheckThread();
    const auto lock = LockIf(m_isThreadSafe, m_mutex);
    m_entries.clear();
}

ShaderProgramStateCache::Block& ShaderProgramStateCache::GetBlock(int32_t key)
{
    auto it = m_entries.lower_bound(key);
    if (it == m_entries.end() || it->first != key) {
        Block block;
        memset(block.data(), FILL_BYTE, sizeof(block));
        it = m_entries.emplace_hint(it, key, block);
    }
    return it->second;
}

bool ShaderProgramStateCache::CompareAndStore(Block& block, uint32_t first, const void* pValues, uint32_t count)
{
    const size_t bytes = count * sizeof(uint32_t);
    if (memcmp(&block[first], pValues, bytes) == 0) {
        return false;
    }
    memcpy(&block[first], pValues, bytes);
    return true;
}

void ShaderProgramStateCache::Invalidate(int32_t location, uint32_t floatCount)
{
    CheckThread();
    const auto lock = LockIf(m_isThreadSafe, m_mutex);
    for (uint32_t k = 0; k < floatCount; k += BLOCK_WORDS) {
        Block& block = GetBlock(location + static_cast<int32_t>(k / BLOCK_WORDS));
        memset(block.data(), FILL_BYTE, sizeof(block));
    }
}

bool ShaderProgramStateCache::SetScalar(int32_t location, const void* pValue)
{
    CheckThread();
    const auto lock = LockIf(m_isThreadSafe, m_mutex);
    return CompareAndStore(GetBlock(location), 0, pValue, 1);
}

bool ShaderProgramStateCache::SetVector3(int32_t location, const float* pSrcData)
{
    CheckThread();
    ZUN_ASSERT_MSG(reinterpret_cast<uintptr_t>(pSrcData) % 16 == 0, "Non-scalar shader input data should be aligned 16.");
    const auto lock = LockIf(m_isThreadSafe, m_mutex);
    return CompareAndStore(GetBlock(location), 0, pSrcData, 3);
}

bool ShaderProgramStateCache::SetVector4(int32_t location, const float* pValues)
{
    CheckThread();
    const auto lock = LockIf(m_isThreadSafe, m_mutex);
    return CompareAndStore(GetBlock(location), 0, pValues, 4);
}

bool ShaderProgramStateCache::SetFloats(int32_t location, uint32_t floatCount, const float* pValues,
                                        uint32_t layoutFlag)
{
    (void)layoutFlag;
    CheckThread();
    ZUN_ASSERT(floatCount > 1);
    const auto lock = LockIf(m_isThreadSafe, m_mutex);
    bool changed = false;
    Block* pBlock = nullptr;
    for (uint32_t k = 0; k < floatCount; k += 4) {
        if (k % BLOCK_WORDS == 0) {
            pBlock = &GetBlock(location + static_cast<int32_t>(k / BLOCK_WORDS));
        }
        const uint32_t count = floatCount - k < 4 ? floatCount - k : 4;
        changed |= CompareAndStore(*pBlock, k % BLOCK_WORDS, pValues + k, count);
    }
    return changed;
}

uint32_t ShaderProgramStateCache::GetBlockCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_entries.size());
}

} // namespace zun
