#pragma once
// Archives served from memory, opened with their indexes in, and a count of
// the "models" warnings: the set-up of the model and animation loaders'
// tests.

#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>

namespace zun::tidemark::test {

class LoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        s_warnings = 0;
        m_previousSink = g_modelWarnings.SetSink([](const char*) { ++s_warnings; });
    }
    void TearDown() override { g_modelWarnings.SetSink(m_previousSink); }

    // Serves each (archive id, content) and delivers their indexes.
    void OpenArchives(std::initializer_list<std::pair<int32_t, const testcontent::ArchiveBuilder*>> archives)
    {
        for (const auto& [id, pContent] : archives) {
            m_loader.AddArchive(id, *pContent);
        }
        m_loader.SetMasterIndexFromIndexes();
        for (const auto& archive : archives) {
            m_archives[archive.first] = m_loader.Open(archive.first);
        }
        m_loader.Update();
        for (const auto& [id, pArchive] : m_archives) {
            ASSERT_TRUE(pArchive->HasIndex()) << "archive " << id;
        }
    }
    Xr4& Archive(int32_t id) { return *m_archives.at(id); }
    static int Warnings() { return s_warnings; }

    testcontent::MemoryLoader m_loader;

private:
    inline static int s_warnings = 0;
    std::map<int32_t, Xr4*> m_archives;
    WarningChannel::Sink m_previousSink = nullptr;
};

} // namespace zun::tidemark::test
