#include "libs/tidemark/sv2lib/configdecoder/tests/ModelTypeTestSupport.h"

#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ModelTypeTest;
using zun::testcontent::AnimBaseDesc;
using zun::testcontent::ConfigRecord;
using zun::testcontent::ModelDesc;
using zun::testcontent::SeqFields;
using zun::testcontent::WriteAnimBase;
using zun::testcontent::WriteAnimFrame;

using Ints = std::vector<int32_t>;

// Base 10: transform 0 the origin of label 1, 1 a move of label 1, 2 a move
// of label 2. Frame group 5: file 0 moves label 1 by 10, file 1 label 2 by
// 20, file 2 both (5 and 7), file 3 both (50 and 70). Sequences: 1 plays
// (5, 0), (5, 2) and (5, 9), a file the group lacks; 2 plays (77, 0), a
// group that does not exist; 3 (5, 2) with mask labels {1}; 4 (5, 3);
// 5 (5, 0) with overlay (5, 1); 6 (5, 0) with an empty overlay (5, 0xffff);
// 7 (5, 2) without mask labels.
class SeqTypeAnimationTest : public ModelTypeTest {
protected:
    void SetUp() override
    {
        ModelTypeTest::SetUp();
        AnimBaseDesc base;
        base.types = {0, 1, 1};
        base.labels = {{1}, {1}, {2}};
        m_bases.AddFile(10, 0, WriteAnimBase(base));
        m_frames.AddFile(5, 0, WriteAnimFrame(10, {{0}, {1, 10}, {0}}));
        m_frames.AddFile(5, 1, WriteAnimFrame(10, {{0}, {0}, {1, 20}}));
        m_frames.AddFile(5, 2, WriteAnimFrame(10, {{0}, {1, 5}, {1, 7}}));
        m_frames.AddFile(5, 3, WriteAnimFrame(10, {{0}, {1, 50}, {1, 70}}));
        AddSeq(1, {{5, 0}, {5, 2}, {5, 9}});
        AddSeq(2, {{77, 0}});
        AddSeq(3, {{5, 2}}, std::vector<uint8_t>{1});
        AddSeq(4, {{5, 3}});
        AddSeq(5, {{5, 0}}, std::nullopt, std::vector<std::pair<uint16_t, uint16_t>>{{5, 1}});
        AddSeq(6, {{5, 0}}, std::nullopt, std::vector<std::pair<uint16_t, uint16_t>>{{5, 0xFFFF}});
        AddSeq(7, {{5, 2}});

        ModelDesc desc;
        desc.vertices = {{0, 0, 0, 1}, {32, 0, 0, 1}, {0, -32, 32, 1}, {100, 0, 0, 2}, {132, 0, 0, 2}, {100, -32, 32, 2}};
        desc.faces = {{0, 1, 2, 100}, {3, 4, 5, 200}};
        desc.vertexLabels = true;
        AddModel(1, desc);
    }

    void AddSeq(int32_t id, std::vector<std::pair<uint16_t, uint16_t>> frames,
                std::optional<std::vector<uint8_t>> mask = std::nullopt,
                std::optional<std::vector<std::pair<uint16_t, uint16_t>>> overlay = std::nullopt)
    {
        SeqFields fields;
        fields.frames.emplace();
        for (const auto& [group, index] : frames) {
            fields.frames->push_back({4, group, index});
        }
        fields.maskLabels = std::move(mask);
        fields.overlayFrames = std::move(overlay);
        m_archive.Add(ConfigGroups::SEQ, id, ConfigRecord(fields));
    }

    void Open()
    {
        OpenWithModels();
        const zun::DataStatus* pStatus = nullptr;
        m_pModel = ModelUnlit::Load(*m_pModels, 1, 0, pStatus)->Light(64, 768, -50, -10, -50);
    }

    // Each vertex's x minus the source's: label 1's three, then label 2's.
    Ints Moves(const ModelLit& model) const
    {
        Ints moves;
        for (int32_t i = 0; i < model.m_vertexCount; ++i) {
            moves.push_back(model.m_vertexX[i] - m_pModel->m_vertexX[i]);
        }
        return moves;
    }

    vmk::shared_ptr<ModelLit> m_pModel;
};

TEST_F(SeqTypeAnimationTest, FramesMoveACopyAndBadFramesGiveTheUnanimatedCopy)
{
    Open();
    const vmk::shared_ptr<SeqType> seq = SeqType::Get(1);
    struct Case {
        int32_t frame;
        Ints moves;
    };
    const Case cases[] = {
        {0, {10, 10, 10, 0, 0, 0}}, {1, {5, 5, 5, 7, 7, 7}},
        // A file the group lacks, an index outside the frames.
        {2, {0, 0, 0, 0, 0, 0}}, {3, {0, 0, 0, 0, 0, 0}}, {-1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const vmk::shared_ptr<ModelLit> posed = seq->AnimateModel(*m_pModel, c.frame);
        ASSERT_TRUE(posed);
        EXPECT_NE(posed.get(), m_pModel.get());
        EXPECT_EQ(Moves(*posed), c.moves) << "frame " << c.frame;
        EXPECT_EQ(Moves(*seq->AnimateSpotModel(*m_pModel, c.frame)), c.moves) << "frame " << c.frame;
    }
    EXPECT_EQ(Moves(*m_pModel), (Ints{0, 0, 0, 0, 0, 0})) << "the source is never changed";
}

TEST_F(SeqTypeAnimationTest, DataNotLoadedYetIsAskedForAgainAndMissingDataOnlyOnce)
{
    OpenWithModels();
    const zun::DataStatus* pStatus = nullptr;
    m_pModel = ModelUnlit::Load(*m_pModels, 1, 0, pStatus)->Light(64, 768, -50, -10, -50);
    const vmk::shared_ptr<SeqType> seq = SeqType::Get(1);
    const vmk::shared_ptr<SeqType> missing = SeqType::Get(2);
    m_archive.Loader().SetImmediate(false);
    EXPECT_EQ(Moves(*seq->AnimateModel(*m_pModel, 0)), (Ints{0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(SeqType::GetFrameGroup(5));
    // The frames arrive, then the bases they name are asked for.
    for (int i = 0; i < 3 && !SeqType::GetFrameGroup(5); ++i) {
        m_archive.Loader().Update();
    }
    EXPECT_EQ(Moves(*seq->AnimateModel(*m_pModel, 0)), (Ints{10, 10, 10, 0, 0, 0}));

    const size_t before = Warnings().size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Moves(*missing->AnimateModel(*m_pModel, 0)), (Ints{0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(Warnings().size(), before + 1) << "a group that failed for good is not asked for again";
}

TEST_F(SeqTypeAnimationTest, LocationFramesApplyInTheLocationsOwnFrame)
{
    Open();
    const vmk::shared_ptr<SeqType> seq = SeqType::Get(1);
    EXPECT_EQ(Moves(*seq->AnimateLocModel(*m_pModel, 0, 4)), (Ints{10, 10, 10, 0, 0, 0})) << "only bits 0-1 count";
    // A quarter turn: the move of 10 along x becomes one of -10 along z.
    const vmk::shared_ptr<ModelLit> turned = seq->AnimateLocModel(*m_pModel, 0, 1);
    EXPECT_EQ(Moves(*turned), (Ints{0, 0, 0, 0, 0, 0}));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(turned->m_vertexZ[i], m_pModel->m_vertexZ[i] - 10) << i;
        EXPECT_EQ(turned->m_vertexZ[i + 3], m_pModel->m_vertexZ[i + 3]) << i;
    }
}

TEST_F(SeqTypeAnimationTest, InterfaceModelsLayTheOverlayOverTheMainFrame)
{
    Open();
    EXPECT_EQ(Moves(*SeqType::Get(5)->AnimateInterfaceModel(*m_pModel, 0)), (Ints{10, 10, 10, 20, 20, 20}));
    EXPECT_EQ(Moves(*SeqType::Get(6)->AnimateInterfaceModel(*m_pModel, 0)), (Ints{10, 10, 10, 0, 0, 0}));
    EXPECT_EQ(Moves(*SeqType::Get(1)->AnimateInterfaceModel(*m_pModel, 0)), (Ints{10, 10, 10, 0, 0, 0}))
        << "no overlay list";
}

TEST_F(SeqTypeAnimationTest, CombinedSequencesSplitTheBodyByThePrimarysMask)
{
    Open();
    struct Case {
        const char* what;
        int32_t primary;
        int32_t frame;
        int32_t secondary;
        int32_t otherFrame;
        Ints moves;
    };
    const Case cases[] = {
        {"label 1 is the mask's: the secondary moves it", 3, 0, 4, 0, {50, 50, 50, 7, 7, 7}},
        {"no mask labels: the primary alone", 7, 0, 4, 0, {5, 5, 5, 7, 7, 7}},
        {"no secondary frame: the primary alone", 3, 0, 4, -1, {5, 5, 5, 7, 7, 7}},
        {"secondary frame index outside: the primary alone", 3, 0, 4, 5, {5, 5, 5, 7, 7, 7}},
        {"secondary group missing: the primary alone", 3, 0, 2, 0, {5, 5, 5, 7, 7, 7}},
        {"primary group missing: the secondary alone", 2, 0, 4, 0, {50, 50, 50, 70, 70, 70}},
    };
    for (const Case& c : cases) {
        const vmk::shared_ptr<ModelLit> posed =
            SeqType::Get(c.primary)->AnimateCombined(*m_pModel, c.frame, *SeqType::Get(c.secondary), c.otherFrame);
        ASSERT_TRUE(posed) << c.what;
        EXPECT_EQ(Moves(*posed), c.moves) << c.what;
    }
}

} // namespace
