#pragma once
// The model builders' tests share this: the configuration archive beside a
// models archive (7) and the frames (0) and bases (1) archives, served from
// one counting MemoryLoader, handed to every type that builds models; and
// small models written by ModelWriter.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/IDKType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "tests/support/content/AnimWriter.h"
#include "tests/support/content/ModelWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zun::tidemark::testing_support {

inline constexpr int32_t FRAMES_ARCHIVE = 0;
inline constexpr int32_t BASES_ARCHIVE = 1;
inline constexpr int32_t MODELS_ARCHIVE = 7;

// One triangle of `colour`, its first corner at x = `x`; every vertex and
// the face carry label 1, so a frame moving label 1 moves it all.
inline testcontent::ModelDesc Triangle(int32_t x, uint16_t colour = 100, int32_t height = 64)
{
    testcontent::ModelDesc desc;
    desc.vertices = {{x, 0, 0, 1}, {x + 32, 0, 0, 1}, {x, -height, 32, 1}};
    desc.faces = {{0, 1, 2, colour, 0, 0, 0, 1}};
    desc.vertexLabels = true;
    return desc;
}

class ModelTypeTest : public ConfigTypeTest {
protected:
    void SetUp() override
    {
        ConfigTypeTest::SetUp();
        ConfigModelFiles::ResetWarnings();
    }
    void TearDown() override
    {
        ObjType::SetProvider(nullptr, nullptr, false, nullptr);
        IDKType::SetProvider(nullptr, nullptr);
        EffectAnimType::SetProvider(nullptr, nullptr);
        ConfigTypeTest::TearDown();
        SeqType::ClearAnimationCaches();
        ConfigModelFiles::ResetWarnings();
    }

    void AddModel(int32_t id, const testcontent::ModelDesc& desc)
    {
        m_models.AddFile(id, 0, testcontent::WriteModel(desc, testcontent::ModelFileFormat::BASIC));
    }

    // Opens the four archives and hands them to every type. With
    // `discarding`, the models archive keeps neither packed nor unpacked
    // groups, so every load is a delivery the loader counts.
    void OpenWithModels(bool discarding = false)
    {
        testcontent::MemoryLoader& loader = m_archive.Loader();
        // An archive needs a group to have an index worth serving.
        if (m_models.Groups().empty()) {
            m_models.AddFile(65000, 0, testcontent::WriteModel(Triangle(0), testcontent::ModelFileFormat::BASIC));
        }
        if (m_frames.Groups().empty()) {
            m_frames.AddFile(65000, 0, testcontent::WriteAnimFrame(0, {}));
        }
        if (m_bases.Groups().empty()) {
            m_bases.AddFile(65000, 0, testcontent::WriteAnimBase({}));
        }
        loader.AddArchive(MODELS_ARCHIVE, m_models);
        loader.AddArchive(FRAMES_ARCHIVE, m_frames);
        loader.AddArchive(BASES_ARCHIVE, m_bases);
        // Archives open before the master index arrives, which the
        // configuration archive's opening delivers.
        vmk::shared_ptr<Xr4>* pModels = OpenSlot(MODELS_ARCHIVE, discarding);
        vmk::shared_ptr<Xr4>* pFrames = OpenSlot(FRAMES_ARCHIVE, false);
        vmk::shared_ptr<Xr4>* pBases = OpenSlot(BASES_ARCHIVE, false);
        m_pConfig = OpenAll();
        for (int i = 0; i < 3 && !((*pModels)->HasIndex() && (*pFrames)->HasIndex() && (*pBases)->HasIndex()); ++i) {
            loader.Update();
        }
        m_pModels = *pModels;
        m_pFrames = *pFrames;
        m_pBases = *pBases;
        EXPECT_TRUE(m_pModels->HasIndex() && m_pFrames->HasIndex() && m_pBases->HasIndex());
        LocType::SetProvider(m_pConfig, m_pModels, false);
        NpcType::SetProvider(m_pConfig, m_pModels);
        SeqType::SetProvider(m_pConfig, m_pFrames, m_pBases);
        ObjType::SetProvider(m_pConfig, m_pModels, true, nullptr);
        IDKType::SetProvider(m_pConfig, m_pModels);
        EffectAnimType::SetProvider(m_pConfig, m_pModels);
    }

    int32_t ModelDeliveries(int32_t id) { return m_archive.Loader().GetDeliveries(MODELS_ARCHIVE, id); }

    static std::vector<int32_t> VertexX(const ModelLit& model)
    {
        return std::vector<int32_t>(model.m_vertexX.begin(), model.m_vertexX.begin() + model.m_vertexCount);
    }
    static std::vector<int32_t> VertexX(const ModelUnlit& model)
    {
        return std::vector<int32_t>(model.m_vertexX.begin(), model.m_vertexX.begin() + model.m_vertexCount);
    }
    static std::vector<int32_t> VertexZ(const ModelUnlit& model)
    {
        return std::vector<int32_t>(model.m_vertexZ.begin(), model.m_vertexZ.begin() + model.m_vertexCount);
    }
    static std::vector<uint16_t> Colours(const ModelUnlit& model)
    {
        return std::vector<uint16_t>(model.m_faceColours->begin(), model.m_faceColours->begin() + model.m_faceCount);
    }

    testcontent::ArchiveBuilder m_models;
    testcontent::ArchiveBuilder m_frames;
    testcontent::ArchiveBuilder m_bases;
    vmk::shared_ptr<Xr4> m_pConfig;
    vmk::shared_ptr<Xr4> m_pModels;
    vmk::shared_ptr<Xr4> m_pFrames;
    vmk::shared_ptr<Xr4> m_pBases;

private:
    vmk::shared_ptr<Xr4>* OpenSlot(int32_t id, bool discarding)
    {
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSlot = m_archive.Loader().OpenArchive(id, discarding, discarding, false, &error);
        EXPECT_TRUE(pSlot != nullptr && *pSlot) << "archive " << id;
        return pSlot;
    }
};

} // namespace zun::tidemark::testing_support
