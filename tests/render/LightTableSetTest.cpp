/*
 * Checks the default lights, the response table of a single light and the copying of a whole set.
 * A fresh set arrives with five lights filled in, while a lone LightRecord gets its values through
 * SetDirection and BuildLightResponseTable. The fixture resets the process state before and after
 * each test.
 */
#include "render/pipeline/LightTableSet.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"

namespace {

class LightTableSetTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

TEST_F(LightTableSetTest, FiveDefaultLights) {
    const LightTableSet set;
    ASSERT_EQ(set.LightCount(), 5u);
    const int ends[5] = {38, 51, 51, 2, 33};
    // Directions are scaled by 1024, so each triple has a length near that: 898, 384 and 305 give
    // about 1023.
    const int highlights[5][3] = {{-898, 384, 305}, {570, 142, 838}, {557, -697, 501}, {0, 0, 1024}, {987, -123, 239}};
    for (uint32_t i = 0; i < 5; ++i) {
        const LightRecord& light = *set.Light(i);
        EXPECT_EQ(light.response[2048], ends[i]) << i;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(light.highlight[c], highlights[i][c]) << i << " axis " << c;
    }
    // The curve is far from linear: halfway along the table light 0 has reached 2 of its final 38,
    // not 19.
    EXPECT_EQ(set.Light(0)->response[1024], 2);
    EXPECT_EQ(set.Light(0)->response[0], 0);
    EXPECT_EQ(set.Light(0)->colour[2], 109);
    EXPECT_EQ(set.sphereDiameter, 0);
    EXPECT_EQ(set.colourLimit, 127);
    EXPECT_EQ(set.darkTones, 128);
    EXPECT_EQ(set.lightTones, 128);
    EXPECT_EQ(set.Light(5), nullptr);
}

TEST_F(LightTableSetTest, HighlightDirectionsAndResponseEdges) {
    LightRecord light;
    light.SetDirection(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(light.highlight[0], 0);
    EXPECT_EQ(light.highlight[1], 0);
    EXPECT_EQ(light.highlight[2], -1024);
    EXPECT_EQ(light.direction[2], -1.0f);

    // Negative values give 255, like values above 255.
    light.BuildLightResponseTable(0.5f, -1.0f);
    EXPECT_EQ(light.response[0], 0);
    EXPECT_EQ(light.response[1], 255);
    light.BuildLightResponseTable(0.5f, 100.0f);
    EXPECT_EQ(light.response[2048], 255);
    // The limit of 255 applies to the table entries; the parameter is kept as given.
    EXPECT_EQ(light.responseB, 100.0f);
}

TEST_F(LightTableSetTest, CopyFromCanLeaveOutDarkLights) {
    LightTableSet source;
    source.sphereDiameter = 258;
    source.darkTones = 4;
    LightRecord* dark = source.Light(2);
    dark->colour[0] = dark->colour[1] = dark->colour[2] = 0;
    dark->responseA = 0.0f;
    LightTableSet copy;
    copy.FreeLights();
    EXPECT_EQ(copy.LightCount(), 0u);
    ASSERT_TRUE(copy.CopyFrom(source, true));
    EXPECT_EQ(copy.sphereDiameter, 258);
    EXPECT_EQ(copy.darkTones, 4);
    ASSERT_EQ(copy.LightCount(), 4u);
    EXPECT_EQ(copy.Light(2)->colour[0], 72) << "light 3 moved up";
    // Copying into a filled set replaces its lights: the count becomes 5, not 4 + 5.
    ASSERT_TRUE(copy.CopyFrom(source, false));
    EXPECT_EQ(copy.LightCount(), 5u);
    EXPECT_EQ(std::memcmp(copy.Light(4), source.Light(4), sizeof(LightRecord)), 0);
}

}  // namespace
