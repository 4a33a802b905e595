/*
 * Checks how a figure gathers the key frames of its parts into the key track of its summary prop,
 * and how it marks that keys have changed. The tests build a small figure, call RebuildKeySummary
 * and read the track back through SummaryFrames, which needs the summary prop to exist. A rebuild
 * also clears the mark that MarkKeysChanged sets.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

class FigureKeysTest : public FigureModelTest {
protected:
    std::vector<int32_t> SummaryFrames(const Figure* f) const {
        std::vector<int32_t> frames;
        const KeyTrack* t = f->keySummaryProp->keyTrack;
        for (int32_t i = 0; i < t->KeyCount(); ++i) frames.push_back(t->KeyAt(i)->frame);
        return frames;
    }
};

TEST_F(FigureKeysTest, SummaryHoldsEveryKeyedFrame) {
    scene_->movieInfo->SetFrameCount(60, 0, false);
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);
    Actor* hip = NewPart(f, "hip", root);
    Actor* chest = NewPart(f, "chest", hip);
    for (int32_t frame : {12, 30}) hip->keyTrack->AddKey(frame);
    for (int32_t frame : {12, 40}) chest->keyTrack->AddKey(frame);
    f->keySummaryProp->keyTrack->AddKey(55);  // an old summary key goes
    f->MarkKeysChanged();
    f->RebuildKeySummary();
    // Frame 0 is expected although no key is added there; 12, keyed on both hip and chest, appears
    // once.
    EXPECT_EQ(SummaryFrames(f), (std::vector<int32_t>{0, 12, 30, 40}));
    EXPECT_FALSE(f->KeysChanged());
}

TEST_F(FigureKeysTest, KeysOnlyAtFrameZeroGiveOneKey) {
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);
    NewPart(f, "hip", root);
    f->RebuildKeySummary();
    EXPECT_EQ(SummaryFrames(f), std::vector<int32_t>{0});
}

TEST_F(FigureKeysTest, KeyChangeMark) {
    Figure* f = NewFigure("Figure 1");
    // Cleared first, so that kSceneChanged below can only come from MarkKeysChanged.
    scene_->flags = 0;
    EXPECT_FALSE(f->KeysChanged());
    f->MarkKeysChanged();
    EXPECT_TRUE(f->KeysChanged());
    EXPECT_TRUE(scene_->flags & kSceneChanged);
    // Without the summary prop only the mark is cleared.
    delete f->keySummaryProp;
    f->keySummaryProp = nullptr;
    f->RebuildKeySummary();
    EXPECT_FALSE(f->KeysChanged());
}

}  // namespace
