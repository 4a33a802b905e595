#include "engine/scenefile/BvhFigureMotion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/figures/InkyChain.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "tests/engine/scenefile/BvhFigureTestSupport.h"

namespace {

// Joint rotations are built from the engine's sine table: angles come back
// within a hundredth of a degree.
constexpr float kAngleTolerance = 0.01f;

// A figure that records the chain switches of the import between the
// scene's notifications.
class RecordingFigure : public Figure {
public:
    RecordingFigure(Scene* inScene, RecordingOwner* recorder) : Figure(inScene, nullptr), owner_(recorder) {}
    void TurnInkyChainOff(InkyChain*, bool, bool, int32_t) override { Note("chain off"); }
    void TurnInkyChainOn(InkyChain*, bool) override { Note("chain on"); }
    // The scene's notifications (without the frame-count change) and the
    // chain switches in order.
    std::vector<std::string> Log() const {
        std::vector<std::string> log;
        size_t next = 0;
        auto flush = [&](size_t upTo) {
            for (; next < upTo; ++next)
                if (owner_->sceneMessages[next].second != kMessageFrameCountChanged)
                    log.push_back(std::to_string(owner_->sceneMessages[next].second));
        };
        for (const auto& [messagesBefore, event] : switches_) {
            flush(messagesBefore);
            log.push_back(event);
        }
        flush(owner_->sceneMessages.size());
        return log;
    }

private:
    void Note(const char* event) { switches_.emplace_back(owner_->sceneMessages.size(), event); }
    RecordingOwner* owner_;
    std::vector<std::pair<size_t, std::string>> switches_;
};

// A movie that refuses every new frame count.
class FixedMovie : public MovieInfo {
public:
    using MovieInfo::MovieInfo;
    int32_t SetFrameCount(int32_t count, int32_t, bool) override {
        asked.push_back(count);
        return kFrameCountNoMemory;
    }
    std::vector<int32_t> asked;
};

class BvhFigureMotionTest : public BvhFigureTest {
protected:
    void TearDown() override {
        Win32SetKeyDown(VK_MENU, false);
        BvhFigureTest::TearDown();
    }
    // Reads text and applies it to the figure at the movie's current frame.
    int32_t Apply(const std::string& text, int32_t scaleMode = 1, bool continuous = false) {
        BvhMotion motion;
        motion.scaleMode = scaleMode;
        EXPECT_EQ(Read(motion, text), kBvhReadOk);
        return ApplyBvhMotion(figure_, &motion, continuous, true);
    }
    float Value(const char* part, const char* channel, int32_t frame) const {
        Channel* c = ChannelOf(part, channel);
        return c ? c->keyTrack->ValueAt(static_cast<float>(frame)) : NAN;
    }
    int32_t Keys(const char* part, const char* channel) const {
        Channel* c = ChannelOf(part, channel);
        return c ? c->keyTrack->KeyCount() : -1;
    }
    MovieInfo* Movie() const { return scene_->movieInfo; }
};

// One hip joint with the three positions and one rotation channel.
std::string HipMotion(const std::vector<std::string>& frames, const char* frameTime = "0.033333") {
    return BvhText({{"Hips", -1, {}, "Xposition Yposition Zposition Yrotation", {0, 1, 0}}}, frames, frameTime);
}

TEST_F(BvhFigureMotionTest, FramesFollowTheCurrentFrameAndGrowTheMovie) {
    ASSERT_EQ(Movie()->SetFrameCount(120, 0, false), 0);
    Movie()->SetCurrentFrame(50.0f, 0, false);
    std::vector<std::string> frames;
    for (int i = 0; i < 100; ++i) frames.push_back("0 0 0 " + std::to_string(i));
    ASSERT_EQ(Apply(HipMotion(frames)), kBvhApplyOk);
    EXPECT_EQ(Movie()->GetFrameCount(), 150);
    EXPECT_EQ(Movie()->GetCurrentFrame(), 50.0f);
    Channel* yrot = ChannelOf("hip", "yrot");
    ASSERT_NE(yrot, nullptr);
    EXPECT_EQ(yrot->keyTrack->KeyCount(), 101);  // frame 0 and 50 to 149
    for (int32_t f : {50, 51, 99, 149}) {
        SCOPED_TRACE(f);
        EXPECT_GE(yrot->keyTrack->IndexOfFrame(f), 0);
        EXPECT_NEAR(yrot->keyTrack->ValueAt(static_cast<float>(f)), static_cast<float>(f - 50), kAngleTolerance);
    }
    EXPECT_LT(yrot->keyTrack->IndexOfFrame(49), 0);
    // A part that no joint drives keeps its single key.
    EXPECT_EQ(Keys("chest", "yrot"), 1);
}

// Translation of the hip. The motion: Hips at 0 with its child Chest at
// (0, 1, 0), whose End Site is (0, 2.5, 0): end points y 1 (Hips) and 3.5
// (Chest), so the motion's height is 2.5 and its lowest end point 1. The
// figure's end points span 0 to 1.75: s = 1.75 / 2.5 = 0.7. Hip origin
// (0.1, 1, 0.2). Frame values 10 20 30 for the hip's positions give
//   xtran = 10 s - 0.1 = 6.9, ytran = (20 + 1) s = 14.7, ztran = 30 s - 0.2 = 20.8.
// Scale channels 2 3 4: in raw mode the positions go over unscaled and the
// scale channels take 2, 3, 4; otherwise they stay 1.
TEST_F(BvhFigureMotionTest, TranslationAndScaleByScaleMode) {
    const std::string text =
        BvhText({{"Hips", -1, {}, "Xposition Yposition Zposition Xscale Yscale Zscale", {}},
                 {"Chest", 0, {0, 1, 0}, "Zrotation", {0, 2.5f, 0}}},
                {"10 20 30 2 3 4 0"});
    const struct {
        const char* label;
        int32_t mode;
        float x, y, z, sx, sy, sz;
    } cases[] = {
        {"scaled to the figure", 1, 6.9f, 14.7f, 20.8f, 1, 1, 1},
        {"raw transforms", kBvhScaleModeRaw, 10, 20, 30, 2, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Apply(text, c.mode), kBvhApplyOk);
        EXPECT_NEAR(Value("hip", "xtran", 0), c.x, 1e-4f);
        EXPECT_NEAR(Value("hip", "ytran", 0), c.y, 1e-4f);
        EXPECT_NEAR(Value("hip", "ztran", 0), c.z, 1e-4f);
        EXPECT_NEAR(Value("hip", "xScale", 0), c.sx, 1e-5f);
        EXPECT_NEAR(Value("hip", "yScale", 0), c.sy, 1e-5f);
        EXPECT_NEAR(Value("hip", "zScale", 0), c.sz, 1e-5f);
        // Only the top body part takes a translation.
        EXPECT_EQ(Value("chest", "ytran", 0), 0.0f);
    }
}

// Values whose products overflow (the scale of the raw matrix) key nothing
// that is not a number; the next frame is keyed as usual.
TEST_F(BvhFigureMotionTest, OverflowingValuesKeepTheChannelsFinite) {
    const std::string text = BvhText(
        {{"Hips", -1, {}, "Xposition Yposition Zposition Xscale Yscale Zscale Zrotation", {0, 1, 0}}},
        {"3e38 3e38 3e38 3e38 3e38 3e38 45", "1 2 3 1 1 1 10"});
    for (int32_t mode : {1, kBvhScaleModeRaw}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Apply(text, mode, true), kBvhApplyOk);
        for (const char* channel : {"xtran", "ytran", "ztran", "xScale", "yScale", "zScale", "xrot", "yrot", "zrot"})
            for (int32_t frame : {0, 1}) EXPECT_TRUE(std::isfinite(Value("hip", channel, frame))) << channel << frame;
        EXPECT_NEAR(Value("hip", "zrot", 1), 10.0f, kAngleTolerance);
    }
}

// A part with an orientation takes the joint's turn in its own axes: a
// turn of 30 degrees about y, seen through a quarter turn about z (which
// carries the y axis onto the x axis, up to its sign), is a turn of 30
// degrees about x.
TEST_F(BvhFigureMotionTest, OrientedPartTakesTheTurnInItsOwnAxes) {
    Actor* hip = Part("hip");
    hip->SetOrientation(0.0f, 0.0f, 90.0f, false);
    ASSERT_NE(hip->flags & kActorOrientation, 0u);
    ASSERT_EQ(Apply(HipMotion({"0 0 0 30"})), kBvhApplyOk);
    EXPECT_NEAR(std::fabs(Value("hip", "xrot", 0)), 30.0f, kAngleTolerance);
    EXPECT_NEAR(Value("hip", "yrot", 0), 0.0f, kAngleTolerance);
    EXPECT_NEAR(Value("hip", "zrot", 0), 0.0f, kAngleTolerance);
}

TEST_F(BvhFigureMotionTest, TinyAnglesBecomeZero) {
    const struct {
        float in, out;
    } cases[] = {
        {0.0f, 0.0f},       {0.000009f, 0.0f}, {-0.000009f, 0.0f}, {kBvhTinyAngle, kBvhTinyAngle},
        {-kBvhTinyAngle, -kBvhTinyAngle},       {45.0f, 45.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(ClampTinyBvhAngle(c.in), c.out) << c.in;
    // Through the pass: a turn of a millionth of a degree is keyed as 0.
    ASSERT_EQ(Apply(HipMotion({"0 0 0 0.000001", "0 0 0 0.01"})), kBvhApplyOk);
    EXPECT_EQ(Value("hip", "yrot", 0), 0.0f);
    EXPECT_NE(Value("hip", "yrot", 1), 0.0f);
    EXPECT_NEAR(Value("hip", "yrot", 1), 0.01f, kAngleTolerance);
}

// Turns about y of 170, 190 and 210 degrees. Each frame's angle alone is
// taken nearest 0: 170, -170, -150. With Alt held each is taken nearest the
// angle of the frame before: 170, 190, 210. The first frame is taken nearest
// 0 even with Alt, whatever angles the part kept from before (180 here).
TEST_F(BvhFigureMotionTest, ContinuousAnglesWhileAltIsHeld) {
    const struct {
        const char* label;
        bool alt;
        std::vector<std::string> frames;
        std::vector<float> keyed;
    } cases[] = {
        {"each frame alone", false, {"0 0 0 170", "0 0 0 190", "0 0 0 210"}, {170, -170, -150}},
        {"with Alt", true, {"0 0 0 170", "0 0 0 190", "0 0 0 210"}, {170, 190, 210}},
        {"first frame with Alt", true, {"0 0 0 190"}, {-170}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Part("hip")->lastEulerAngles[1] = 180.0f;
        Win32SetKeyDown(VK_MENU, c.alt);
        StreamPtr stream = OpenBvh(HipMotion(c.frames));
        ASSERT_EQ(ImportBvhMotion(scene_.get(), stream.get(), new BvhMotion, 0, 1, true), kBvhReadOk);
        for (size_t f = 0; f < c.keyed.size(); ++f)
            EXPECT_NEAR(Value("hip", "yrot", static_cast<int32_t>(f)), c.keyed[f], kAngleTolerance) << f;
    }
}

// The pass is wrapped in the chain switches and the three notifications.
TEST_F(BvhFigureMotionTest, ChainsAndNotificationsAroundThePass) {
    auto* figure = new RecordingFigure(scene_.get(), &owner_);
    MakeFigure(figure, StandardBvhParts());
    scene_->currentFigure = figure;
    figure_ = figure;
    const int32_t index = figure->AddInkyChain();
    InkyChain* chain = figure->GetInkyChain(index);
    figure->AddActorToInkyChain(chain, Part("lThigh"), false);
    figure->AddActorToInkyChain(chain, Part("lShin"), false);
    chain->SetOn(1);
    owner_.sceneMessages.clear();
    ASSERT_EQ(Apply(HipMotion({"0 0 0 1", "0 0 0 2"})), kBvhApplyOk);
    EXPECT_EQ(figure->Log(), (std::vector<std::string>{"1117", "chain off", "chain on", "1288", "1072"}));
}

// The file's frame time does not resample: a 120 fps file keys one motion
// frame per movie frame of a 30 fps scene, as a 30 fps file does.
TEST_F(BvhFigureMotionTest, FrameTimeDoesNotResample) {
    const std::vector<std::string> frames = {"0 0 0 10", "0 0 0 20", "0 0 0 30", "0 0 0 40"};
    for (const char* frameTime : {"0.033333", "0.008333"}) {
        SCOPED_TRACE(frameTime);
        Movie()->SetCurrentFrame(5.0f, 0, false);
        ASSERT_EQ(Apply(HipMotion(frames, frameTime)), kBvhApplyOk);
        for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(Value("hip", "yrot", 5 + i), 10.0f * static_cast<float>(i + 1), kAngleTolerance) << i;
        EXPECT_EQ(Keys("hip", "yrot"), 5);
    }
    EXPECT_EQ(Movie()->GetFrameCount(), 30);
}

// A movie that cannot grow to hold the motion gets nothing, and the caller
// an error: refused by the movie, or beyond the largest frame count.
TEST_F(BvhFigureMotionTest, MovieThatCannotGrowGetsNothing) {
    auto* movie = new FixedMovie(scene_.get());
    delete scene_->movieInfo;
    scene_->movieInfo = movie;
    movie->Init(120, 0);
    const struct {
        const char* label;
        int32_t frameCount;
        float current;
        std::vector<int32_t> asked;
    } cases[] = {
        {"refused", 120, 50.0f, {250}},
        {"past the largest count", INT32_MAX, static_cast<float>(INT32_MAX - 127), {}},
    };
    const std::vector<std::string> frames(200, "0 0 0 5");
    owner_.sceneMessages.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        movie->frameCount = c.frameCount;
        movie->currentFrame = c.current;
        movie->asked.clear();
        EXPECT_EQ(Apply(HipMotion(frames)), kBvhApplyMovieRefused);
        EXPECT_EQ(movie->asked, c.asked);
        EXPECT_EQ(movie->currentFrame, c.current);
        EXPECT_EQ(Keys("hip", "yrot"), 1);
        EXPECT_TRUE(owner_.sceneMessages.empty());
    }
}

TEST_F(BvhFigureMotionTest, NothingWithoutFigureOrRoot) {
    BvhMotion motion;
    EXPECT_EQ(ApplyBvhMotion(nullptr, &motion, false, true), kBvhApplyNoFigure);
    EXPECT_EQ(ApplyBvhMotion(figure_, nullptr, false, true), kBvhApplyNoFigure);
    Actor* root = figure_->rootActor;
    figure_->rootActor = nullptr;
    EXPECT_EQ(ApplyBvhMotion(figure_, &motion, false, true), kBvhApplyNoFigure);
    figure_->rootActor = root;

    // Without a current figure the import reads nothing, applies nothing
    // and frees the motion (the sanitiser build checks the leak).
    scene_->currentFigure = nullptr;
    StreamPtr stream = OpenBvh(HipMotion({"0 0 0 5"}));
    EXPECT_EQ(ImportBvhMotion(scene_.get(), stream.get(), new BvhMotion, 0, 1, false), kBvhApplyNoFigure);
    EXPECT_EQ(Keys("hip", "yrot"), 1);
    EXPECT_TRUE(sink_.texts.empty());
    EXPECT_EQ(ImportBvhMotion(nullptr, stream.get(), new BvhMotion, 0, 1, false), kBvhApplyNoFigure);
    EXPECT_EQ(ImportBvhMotion(scene_.get(), stream.get(), nullptr, 0, 1, false), kBvhApplyNoFigure);
}

// A read that stops part way gives the figure what was read and the caller
// the reader's status.
TEST_F(BvhFigureMotionTest, ImportOfATruncatedFileAppliesWhatWasRead) {
    std::string text = HipMotion({"0 0 0 7", "0 0 0 8", "0 0 0 9"});
    text.resize(text.rfind("0 0 0 9"));
    StreamPtr stream = OpenBvh(text);
    EXPECT_EQ(ImportBvhMotion(scene_.get(), stream.get(), new BvhMotion, 0, 1, true), kBvhReadTruncated);
    EXPECT_NEAR(Value("hip", "yrot", 1), 8.0f, kAngleTolerance);
    EXPECT_EQ(Keys("hip", "yrot"), 2);
}

}  // namespace
