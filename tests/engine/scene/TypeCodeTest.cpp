/*
 * Checks how type codes are sorted into families and which of them count as channels. Both tests
 * push a table of rows through one loop and print the label of a row that fails, so a new kind
 * needs just a new row. Codes come as named constants where there is one and as plain numbers
 * otherwise, and nothing is shared between the tests.
 */
#include "engine/scene/TypeCode.h"

#include <gtest/gtest.h>

namespace {

// The order of the two codes matters, since the relation runs one way: 0x4C003C is of kPropFamily,
// while the prop code 0xC0006 is not of 0x4C003C.
struct KindCase {
    const char* label;
    TypeCode code;
    TypeCode family;
    bool expected;
};

TEST(TypeCodeTest, IsKindOf) {
    const KindCase cases[] = {
        {"magnet deformer is a prop", 0x4C003C, kPropFamily, true},
        {"magnet deformer is a deformer prop", 0x4C003C, kDeformerPropFamily, true},
        {"magnet deformer is an actor", 0x4C003C, kActorFamily, true},
        {"prop is not a magnet", 0xC0006, 0x4C003C, false},
        {"camera is not a light", kCameraCode, kLightCode, false},
        {"camera is itself", kCameraCode, kCameraCode, true},
        {"camera is an actor", kCameraCode, kActorFamily, true},
        {"camera is not a prop", kCameraCode, kPropFamily, false},
        {"smooth scale holds the material family bits", 0x38002D, kMaterialChannelFamily, true},
        {"smooth scale is a zone channel", 0x38002D, kZoneChannelFamily, true},
        {"smooth scale is a channel", 0x38002D, kChannelFamily, true},
        {"material channel is not a zone channel", 0x280061, kZoneChannelFamily, false},
        {"joint is a zone channel", kJointChannelCode, kZoneChannelFamily, true},
        {"curve prop is a prop", kCurvePropCode, kPropFamily, true},
        {"plain prop is not a curve prop", kPropCode, kCurvePropFamily, false},
        {"sphere zone is a zone prop", kSphereZonePropCode, kZonePropFamily, true},
        {"sphere zone is not a deformer", kSphereZonePropCode, kDeformerPropFamily, false},
        {"value operation is not a channel", kValueOpPlusCode, kChannelFamily, false},
        {"value operation family", kValueOpDeltaAddCode, kValueOperationFamily, true},
        {"figure is not an actor", kFigureCode, kActorFamily, false},
        {"abstract family is itself", kPropFamily, kPropFamily, true},
        {"actor family is not a prop", kActorFamily, kPropFamily, false},
    };
    for (const KindCase& c : cases) EXPECT_EQ(IsKindOf(c.code, c.family), c.expected) << c.label;
}

TEST(TypeCodeTest, IsChannelCode) {
    struct Case {
        const char* label;
        TypeCode code;
        bool channel;
    };
    // The prop row is the one that tells IsChannelCode from a plain family test. A prop's family
    // holds the channel bits, so a check of those bits alone would answer true where false is
    // expected.
    const Case cases[] = {
        {"scale channel", kScaleChannelCode, true},
        {"smooth scale", kSmoothScaleChannelCode, true},
        {"curve channel", kCurveChannelCode, true},
        {"material channel", kFirstMaterialChannelCode, true},
        {"prop: its family holds the channel bits", kPropCode, false},
        {"magnet deformer", kMagnetDeformerPropCode, false},
        {"body part", kBodyPartCode, false},
        {"value operation", kValueOpPlusCode, false},
        {"scene tree node", 0x8000059, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsChannelCode(c.code), c.channel) << c.label;
}

}  // namespace
