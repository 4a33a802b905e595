// The generated scene of the whole-scene benchmarks: one figure of 80 body
// parts with 30 channels each keyed over 300 frames, 20 morph targets of
// 5,000 deltas, an inline mesh of 20,000 vertices, and the doc, render and
// sketch settings blocks.
#pragma once

#include <cstdio>
#include <string>

#include "bench/BenchSceneText.h"

namespace bench_scene {

constexpr int kParts = 80;
constexpr int kChannelsPerPart = 30;
constexpr int kFrames = 300;
// Frames 0, 10, ... 290 get a key, which makes 30 keys per channel.
constexpr int kKeyStep = 10;
constexpr int kMorphs = 20;
constexpr int kDeltas = 5000;
constexpr int kMeshSide = 100;  // a grid of 200 x 100 = 20,000 vertices
// 80 * 30 + 20 = 2,420, counting each morph target as one channel block.
constexpr int kChannelBlocks = kParts * kChannelsPerPart + kMorphs;

inline const char* const kChannelKinds[] = {"rotateX", "rotateY", "rotateZ", "translateX", "translateY", "translateZ"};

// Values climb with the frame and wrap at 90, shifted by the part number so that neighbouring
// parts differ: part 5 has 5 at frame 0, 85 at frame 80 and 5 again at frame 90.
inline void AppendChannel(std::string& text, const char* kind, const char* name, int part) {
    BenchBeginChannel(text, kind, name);
    for (int frame = 0; frame < kFrames; frame += kKeyStep)
        BenchAddKey(text, frame, static_cast<double>((frame + part) % 90));
    BenchEndChannel(text);
}

// Uses no random input, so each call returns the same text and runs can be compared.
inline std::string MakeScene() {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n";
    BenchAppend(text, "\tnumFrames %d\n\t}\n", kFrames);
    // Each part appears twice: a short block here, then its full block in the next loop.
    for (int p = 0; p < kParts; ++p) BenchAppend(text, "actor part%d:1\n\t{\n\tstorageOffset 0 0 0\n\t}\n", p);
    for (int p = 0; p < kParts; ++p) {
        BenchAppend(text, "actor part%d:1\n\t{\n\tname part%d\n\ton\n\tbend 1\n", p, p);
        // The parts form a binary tree: parts 1 and 2 hang from part 0, and part 79 from part 39.
        // The addChild lines of the figure use the same formula and must stay in step with this
        // one.
        if (p > 0) BenchAppend(text, "\tparent part%d:1\n", (p - 1) / 2);
        text += "\tchannels\n\t\t{\n";
        for (int c = 0; c < kChannelsPerPart; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "ch%d", c);
            // The six kinds repeat, five times each over 30 channels, while the names ch0 to ch29
            // stay distinct within the part.
            AppendChannel(text, kChannelKinds[c % 6], name, p);
        }
        // Only the root part carries the morph targets, 20 * 5,000 = 100,000 delta lines in all.
        if (p == 0) {
            for (int m = 0; m < kMorphs; ++m) {
                BenchAppend(text, "\t\ttargetGeom morph%d\n\t\t\t{\n\t\t\tname morph%d\n\t\t\tinitValue 0\n", m, m);
                BenchAppend(text, "\t\t\tindexes %d\n\t\t\tnumbDeltas %d\n\t\t\tdeltas\n\t\t\t\t{\n", kDeltas, kDeltas);
                for (int d = 0; d < kDeltas; ++d)
                    BenchAppend(text, "\t\t\t\td %d %g %g %g\n", d, 0.001 * (d % 7), -0.002 * (d % 5), 0.0005 * m);
                text += "\t\t\t\t}\n\t\t\t}\n";
            }
        }
        BenchAppend(text, "\t\t}\n\tendPoint 0 %g 0\n\torigin 0 %g 0\n\t}\n", 0.01 * (p + 1), 0.01 * p);
    }
    text += "figure\n\t{\n\tname Bench\n\troot part0:1\n";
    for (int p = 1; p < kParts; ++p) BenchAppend(text, "\taddChild part%d:1\n\t\tpart%d:1\n", p, (p - 1) / 2);
    text += "\t}\n";
    const int vertices = 2 * kMeshSide * kMeshSide;
    // A grid of 200 by 100 points has 199 * 99 = 19,701 quads; numbSets is four times that, one
    // for each corner.
    const int faces = (2 * kMeshSide - 1) * (kMeshSide - 1);
    BenchAppend(text, "prop grid\n\t{\n\tname grid\n\tgeomCustom\n\t\t{\n\t\tnumbVerts %d\n\t\tnumbTVerts 0\n", vertices);
    BenchAppend(text, "\t\tnumbTSets 0\n\t\tnumbElems %d\n\t\tnumbSets %d\n", faces, 4 * faces);
    for (int y = 0; y < kMeshSide; ++y)
        for (int x = 0; x < 2 * kMeshSide; ++x)
            BenchAppend(text, "\t\tv %g %g 0\n", 0.01 * x, 0.01 * y);
    for (int y = 0; y + 1 < kMeshSide; ++y)
        for (int x = 0; x + 1 < 2 * kMeshSide; ++x) {
            // Vertex numbers start at 1 and run along x first, in the order written above. The
            // first quad is 1 2 202 201, going round its edge.
            const int a = y * 2 * kMeshSide + x + 1;
            BenchAppend(text, "\t\tf %d %d %d %d\n", a, a + 1, a + 1 + 2 * kMeshSide, a + 2 * kMeshSide);
        }
    text += "\t\t}\n\t}\n";
    text += "doc\n\t{\n\tdisplayMode SHADED\n\tuseLimits 0\n\tbgColor 0.2 0.3 0.4\n\tfgColor 1 1 1\n\t}\n";
    text += "renderDefaults\n\t{\n\tKd 0.8\n\tantialiasing 1\n\trenderOver black\n\t}\n";
    // The last brace closes the one that opened the text.
    text += "illustrationParms\n\t{\n\tbgStyle 2\n\tfgStrokeParms\n\t\t{\n\t\tdensity 0.2\n\t\t}\n\t}\n}\n";
    return text;
}

}  // namespace bench_scene
