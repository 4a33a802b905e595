// Whole scene files the reading tests read, shared with the round trips
// that write them back.
#pragma once

#include <cstdint>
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

// A one-frame scene of a figure: BODY, hip under it (origin 0 0.5 0, end
// 0 0.25 0; rotateZ 30, rotateX 10, rotateY 20, translations 0.25, 0.125,
// 0) and chest under the hip (origin 0 0.75 0, end 0 1 0; rotateY -5,
// rotateX 0, rotateZ 0), each channel one key at frame 0.
inline std::string BvhExportFigureScene() {
    auto channel = [](const char* kind, const char* name, float value) {
        return std::string("\t\t") + kind + " " + name + "\n\t\t\t{\n\t\t\tkeys\n\t\t\t{\n\t\t\tk 0 " +
               std::to_string(value) + "\n\t\t\t}\n\t\t\t}\n";
    };
    return
        "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
        "movieInfo\n\t{\n\tnumFrames 1\n\tcurrentFrame 0\n\tframesPerSec 30\n\t}\n"
        "actor UNIVERSE\n\t{\n\ton\n\t}\n"
        "actor BODY\n\t{\n\tname BODY\n\ton\n\t}\n"
        "actor hip\n\t{\n\tname hip\n\ton\n\torigin 0 0.5 0\n\tendPoint 0 0.25 0\n\tchannels\n\t\t{\n" +
        channel("rotateZ", "zrot", 30) + channel("rotateX", "xrot", 10) + channel("rotateY", "yrot", 20) +
        channel("translateX", "xtran", 0.25f) + channel("translateY", "ytran", 0.125f) +
        channel("translateZ", "ztran", 0) +
        "\t\t}\n\t}\n"
        "actor chest\n\t{\n\tname chest\n\ton\n\torigin 0 0.75 0\n\tendPoint 0 1 0\n\tchannels\n\t\t{\n" +
        channel("rotateY", "yrot", -5) + channel("rotateX", "xrot", 0) + channel("rotateZ", "zrot", 0) +
        "\t\t}\n\t}\n"
        "figure\n\t{\n\tname Figure 1\n\troot BODY\n\taddChild hip\n\t\tBODY\n\taddChild chest\n\t\thip\n\t}\n}\n";
}

// The sections of a scene (no enclosing braces) with figure "Runner": BODY,
// hip and thigh with inline triangles, shin, foot and prop ball; a chain
// with a goal and weights 0.2, 0.3 and 0.5, the default pick, the display
// switch, linked channels, a weld, flags, types, canonType, conforming, the
// startup script, a material, the display mode and the lock.
inline std::string RunnerFigureSections() {
    const std::string triangleA = "geomCustom\n{\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n}\n";
    const std::string triangleB = "geomCustom\n{\nv 1 0 0\nv 2 0 0\nv 1 1 0\nf 1 2 3\n}\n";
    const std::string declarations = "actor BODY\n{\n}\nactor hip\n{\n" + triangleA + "}\nactor thigh\n{\n" +
                                     triangleB + "}\nactor shin\n{\n}\nactor foot\n{\n}\nprop ball\n{\n}\n";
    const std::string data =
        "actor BODY\n{\n}\nactor hip\n{\nchannels\n{\nrotateX xRot\n{\n}\nrotateY yRot\n{\n}\n}\n}\n"
        "actor thigh\n{\n}\nactor shin\n{\n}\nactor foot\n{\n}\nprop ball\n{\n}\n";
    const std::string block =
        "figure\n{\nname Runner\nroot BODY\naddChild hip\nBODY\naddChild thigh\nhip\naddChild shin\nthigh\n"
        "addChild foot\nshin\naddChild ball\nhip\n"
        "inkyChain leg\n{\non\nname Stride\naddLink hip\naddLink thigh\naddLink shin\ngoal foot\n"
        "linkWeight 0 0.2\nlinkWeight 1 0.3\nlinkWeight 2 0.5\n}\n"
        "defaultPick hip\ndisplayOn 0\nlinkParms hip\nxRot\nhip\nyRot\nweld hip\nthigh\nallowsBending 0\n"
        "figureType 5\norigFigureType 7\ncanonType 7.5\nconforming 1\n"
        "pythonStartupScript 0 0 \":Runtime:scripts:start.py\"\n"
        "material skin\n{\nKdColor 0.5 0.25 1 1\n}\ndisplayMode WIREFRAME\nlocked 1\n}\n";
    return "version\n{\nnumber 4.2\n}\n" + declarations + data + block;
}

// Two limb parts: "upper" without geometry and "lower" on :limb:lower.obj
// under it, with morph target "lift" keyed 0 at frame 0 and 1 at frame 10
// moving vertex 1 by (0, 0, 0.5), and joint "jointZ" against "upper" about
// (0, 1, 0).
inline constexpr char kLimbScene[] =
    "{\n"
    "version\n\t{\n\tnumber 4.2\n\t}\n"
    "movieInfo\n\t{\n\tnumFrames 30\n\t}\n"
    "actor upper\n\t{\n\t}\n"
    "actor lower\n\t{\n\tobjFileGeom 0 0 :limb:lower.obj\n\t}\n"
    "actor lower\n\t{\n\tparent upper\n"
    "\tchannels\n\t\t{\n"
    "\t\ttargetGeom lift\n\t\t\t{\n\t\t\tname lift\n\t\t\tmin 0\n\t\t\tmax 1\n"
    "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0\n\t\t\t\tk  10  1\n\t\t\t\t}\n"
    "\t\t\tindexes 1\n\t\t\tnumbDeltas 3\n\t\t\tdeltas \n\t\t\t\t{ \n\t\t\t\td 1 0 0 0.5 \n\t\t\t\t} \n"
    "\t\t\t}\n"
    "\t\tjointZ jointZ\n\t\t\t{\n\t\t\tname jointZ\n"
    "\t\t\tangles 270 180 90 0\n\t\t\totherActor upper\n\t\t\tmatrixActor NULL\n"
    "\t\t\tcenter 0 1 0\n\t\t\tdoBulge 0\n\t\t\tjointMult 1\n\t\t\tcalcWeights\n"
    "\t\t\t}\n"
    "\t\t}\n\t}\n"
    "doc\n\t{\n\taddActor upper\n\taddActor lower\n\t}\n"
    "}\n";

// One rotate or translate channel keyed once at frame 0.
inline std::string KeyedChannel(const std::string& kind, const std::string& name, float value) {
    return "\t\t" + kind + " " + name + "\n\t\t\t{\n\t\t\tname " + name +
           "\n\t\t\tinitValue 0\n\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic 0\n\t\t\t\tk 0 " + std::to_string(value) +
           "\n\t\t\t\t}\n\t\t\t}\n";
}

inline std::string HandSection(const std::string& name, float x, float y, float z, float taper) {
    return "actor " + name + "\n\t{\n\tname " + name + "\n\ton\n\tparent hip\n\tchannels\n\t\t{\n" +
           KeyedChannel("taperX", "taperX", taper) + KeyedChannel("rotateX", "xrot", x) +
           KeyedChannel("rotateY", "yrot", y) + KeyedChannel("rotateZ", "zrot", z) + "\t\t}\n\tendPoint 0 0.75 0\n\torigin 0 0.5 0\n\t}\n";
}

// A figure with a hip and two hands (the stick's chest group as their
// mesh), a camera hung below the left hand; the left hand's taperX (a shape
// channel) holds 0.4.
inline std::string HandsScene(float lx, float ly, float lz, int32_t frames = 1) {
    return "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n\tnumFrames " + std::to_string(frames) +
           "\n\t}\n"
           "actor UNIVERSE\n\t{\n\ton\n\t}\n"
           "figureResFile :Runtime:Geometries:Mini:Stick.obj\n"
           "actor hip\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 hip\n\t}\n"
           "actor lHand\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 chest\n\t}\n"
           "actor rHand\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 chest\n\t}\n"
           "actor hip\n\t{\n\tname hip\n\ton\n\tparent UNIVERSE\n\t}\n" +
           HandSection("lHand", lx, ly, lz, 0.4f) + HandSection("rHand", 0, 0, 0, 0) +
           "figure\n\t{\n\tname Hands\n\troot hip\n\taddChild lHand\n\t\thip\n\taddChild rHand\n\t\thip\n\t}\n"
           "camera HANDCAM\n\t{\n\tname HandCam\n\ton\n\tparent lHand\n\t}\n"
           "doc\n\t{\n\taddActor UNIVERSE\n\taddCamera HANDCAM\n\trootActor UNIVERSE\n\t}\n}\n";
}

// HandsScene with a morph target "smile" on rHand (the face here), keyed
// to smile at frame 0, one delta on vertex 1.
inline std::string FaceScene(float smile) {
    std::string text = HandsScene(10, 20, 30);
    const std::string at = "actor rHand\n\t{\n\tname rHand\n\ton\n\tparent hip\n\tchannels\n\t\t{\n";
    const size_t where = text.find(at);
    if (where == std::string::npos) return text;
    text.insert(where + at.size(),
                "\t\ttargetGeom smile\n\t\t\t{\n\t\t\tname smile\n\t\t\tinitValue 0\n\t\t\tkeys\n\t\t\t\t{\n"
                "\t\t\t\tstatic 0\n\t\t\t\tk 0 " +
                    std::to_string(smile) +
                    "\n\t\t\t\t}\n\t\t\tindexes 1\n\t\t\tnumbDeltas 3\n\t\t\tdeltas\n\t\t\t\t{\n"
                    "\t\t\t\td 1 0.001 -0.0005 0\n\t\t\t\t}\n\t\t\t}\n");
    return text;
}

// The stick figure alone, unanimated, in a scene of 30 frames.
inline constexpr char kBareStickScene[] =
    "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n\tnumFrames 30\n\t}\n"
    "actor UNIVERSE\n\t{\n\ton\n\t}\n"
    "readScript \":runtime:libraries:CHARACTER:mini:stick.cr2\"\n"
    "doc\n\t{\n\taddActor UNIVERSE\n\trootActor UNIVERSE\n\t}\n}\n";
