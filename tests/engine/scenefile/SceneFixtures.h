// Whole scene files the reading tests read, shared with the round trips
// that write them back.
#pragma once

#include <cstdio>
#include <string>

// A 30-frame movie at -5 frames per second (as a file may store it),
// current frame 12, and prop ball whose yTran is keyed 0 at 0, 2 at 10 and
// 4 at 20.
inline constexpr char kBallScene[] =
    "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
    "movieInfo\n\t{\n\tnumFrames 30\n\tloopStart 0\n\tloopEnd 29\n\tcurrentFrame 12\n\tframesPerSec -5\n\t}\n"
    "actor UNIVERSE\n\t{\n\ton\n\t}\n"
    "prop ball\n\t{\n\tstorageOffset 0 0 0\n\t}\n"
    "prop ball\n\t{\n\tname ball\n\ton\n\tparent UNIVERSE\n"
    "\tchannels\n\t\t{\n\t\ttranslateY yTran\n\t\t\t{\n\t\t\tname yTran\n\t\t\tinitValue 0\n"
    "\t\t\thidden 0\n\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n"
    "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0\n\t\t\t\tk  10  2\n\t\t\t\tk  20  4\n\t\t\t\t}\n"
    "\t\t\t}\n\t\t}\n\t}\n"
    "doc\n\t{\n\taddActor UNIVERSE\n\taddActor ball\n\trootActor UNIVERSE\n\t}\n}\n";

// A camera declared without a data section and a prop, the camera named
// by the doc block.
inline constexpr char kDocCameraScene[] =
    "{\nversion\n{\nnumber 4.2\n}\ncamera MAIN_CAMERA\n{\n}\nprop ball\n{\n}\n"
    "doc\n{\nmainCamera MAIN_CAMERA\nuseCamera MAIN_CAMERA\ndisplayMode SHADED\n"
    "pickActor MAIN_CAMERA\n}\n}\n";

// Props p0 .. p(length-1): p0 hangs from UNIVERSE, pi from p(i-1); the
// props with i % translateEvery == 0 carry a translateY channel keyed to 1
// at frame 0.
inline std::string ChainScene(int length, int translateEvery) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n";
    auto append = [&text](const char* format, int a, int b = 0) {
        char line[160];
        const int n = std::snprintf(line, sizeof line, format, a, b);
        text.append(line, static_cast<size_t>(n));
    };
    for (int i = 0; i < length; ++i) append("prop p%d\n\t{\n\tstorageOffset 0 0 0\n\t}\n", i);
    for (int i = 0; i < length; ++i) {
        append("prop p%d\n\t{\n\tname p%d\n\ton\n", i, i);
        if (i == 0)
            text += "\tparent UNIVERSE\n";
        else
            append("\tparent p%d\n", i - 1);
        if (i % translateEvery == 0) {
            text += "\tchannels\n\t\t{\n\t\ttranslateY yTran\n\t\t\t{\n\t\t\tname yTran\n\t\t\tinitValue 0\n";
            text += "\t\t\thidden 0\n\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n";
            text += "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  1\n\t\t\t\t}\n\t\t\t}\n\t\t}\n";
        }
        text += "\t}\n";
    }
    text += "doc\n\t{\n\taddActor UNIVERSE\n";
    for (int i = 0; i < length; ++i) append("\taddActor p%d\n", i);
    text += "\trootActor UNIVERSE\n\t}\n}\n";
    return text;
}
