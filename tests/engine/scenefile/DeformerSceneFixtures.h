// Scene files with the objects that change a mesh (magnet, wave, zone,
// curve prop, a bending figure with a twist and a weld), shared by the tests
// that pose them and the round trips that write them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace deformer_scene {

// One keyed channel of a section: keyword, name and (frame, value) keys.
struct Keys {
    const char* keyword;
    const char* name;
    std::vector<std::pair<int, float>> keys;
};

inline std::string Number(float v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// The channel blocks of a "channels" block as the scene writer writes them.
inline std::string ChannelBlocks(const std::vector<Keys>& channels) {
    std::string text;
    for (const Keys& c : channels) {
        text += std::string("\t\t") + c.keyword + " " + c.name + "\n\t\t\t{\n\t\t\tname " + c.name +
                "\n\t\t\tinitValue " + Number(c.keys.front().second) +
                "\n\t\t\thidden 0\n\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n"
                "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n";
        for (const auto& [frame, value] : c.keys)
            text += "\t\t\t\tk  " + std::to_string(frame) + "  " + Number(value) +
                    "\n\t\t\t\tsl  1\n\t\t\t\tspl\n\t\t\t\tsm\n";
        text += "\t\t\t\t}\n\t\t\t}\n";
    }
    return text;
}

inline std::string Channels(const std::vector<Keys>& channels) {
    return "\tchannels\n\t\t{\n" + ChannelBlocks(channels) + "\t\t}\n";
}

// A whole scene: movie of 20 frames, the UNIVERSE section, the body and a
// doc block adding the named universe-level actors.
inline std::string SceneText(const std::string& body, const std::vector<std::string>& added) {
    std::string text =
        "{\n\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n\tnumFrames 20\n\tcurrentFrame 0\n\tframesPerSec 30\n"
        "\toutputStartFrame 0\n\toutputEndFrame 19\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n" +
        body + "doc\n\t{\n\taddActor UNIVERSE\n";
    for (const std::string& name : added) text += "\taddActor " + name + "\n";
    return text + "\trootActor UNIVERSE\n\t}\n}\n";
}

// The grid every prop deformer acts on: a fan of five triangles, six
// vertices along the x axis at distances 0, 0.5, 1, 1.5, 2 and 3 from the
// origin and one at (0, 0, 1), distance 1.
inline constexpr char kGridObj[] =
    "v 0 0 0\nv 0.5 0 0\nv 1 0 0\nv 1.5 0 0\nv 2 0 0\nv 3 0 0\nv 0 0 1\n"
    "f 1 2 7\nf 2 3 7\nf 3 4 7\nf 4 5 7\nf 5 6 7\n";
inline constexpr char kGridPath[] = ":Runtime:Geometries:Deform:Grid.obj";

// The grid's declaration and section: it bends, under UNIVERSE, at rest.
inline std::string GridSections() {
    return std::string("prop grid\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 ") + kGridPath +
           "\n\t}\nprop grid\n\t{\n\tname grid\n\ton\n\tbend 1\n\tparent UNIVERSE\n\torigin 0 0 0\n\t}\n";
}

// A zone section with the straight falloff from weight 1 at the centre to
// 0 at its surface: weight = 1 - distance in zone units, 0 beyond.
inline std::string LinearFalloff() {
    return "\tnewFalloffCurve\n\tfalloffCpt 0 1\n\tfalloffCpt 1 0\n\tendFalloffCurve\n";
}

// The wave's fields, as channels: the triangle wave only, offset 0.5,
// wavelength 2 (so x = distance, k = 2 / 2), no stretch or noise.
inline std::vector<Keys> WaveChannels(std::vector<std::pair<int, float>> amplitude) {
    return {{"waveAmplitude", "Amplitude", std::move(amplitude)},
            {"waveLength", "Wavelength", {{0, 2.0f}}},
            {"waveTriangular", "Triangular", {{0, 1.0f}}},
            {"waveSinusoidal", "Sinusoidal", {{0, 0.0f}}},
            {"waveRectangular", "Square", {{0, 0.0f}}},
            {"waveOffset", "Offset", {{0, 0.5f}}},
            {"wavePhase", "Phase", {{0, 0.0f}}}};
}

// Figure "Bend": hip a box of x, z in [-0.125, 0.125] over y 0.25 to
// 0.5; chest three rings of the same square at y 0.5 (the seam, its own
// vertices), 0.75 and 1.0.
inline constexpr char kBendObj[] =
    "v -0.125 0.25 -0.125\nv 0.125 0.25 -0.125\nv 0.125 0.25 0.125\nv -0.125 0.25 0.125\n"
    "v -0.125 0.5 -0.125\nv 0.125 0.5 -0.125\nv 0.125 0.5 0.125\nv -0.125 0.5 0.125\n"
    "v -0.125 0.75 -0.125\nv 0.125 0.75 -0.125\nv 0.125 0.75 0.125\nv -0.125 0.75 0.125\n"
    "v -0.125 1 -0.125\nv 0.125 1 -0.125\nv 0.125 1 0.125\nv -0.125 1 0.125\n"
    "g hip\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n"
    "g chest\nf 5 6 10 9\nf 6 7 11 10\nf 7 8 12 11\nf 8 5 9 12\n"
    "f 9 10 14 13\nf 10 11 15 14\nf 11 12 16 15\nf 12 9 13 16\n";

// The figure "Bend" on Bend.obj: hip under UNIVERSE (origin 0 0.375 0),
// chest under hip (origin 0 0.5 0) welded to it, both bending, the chest's
// rotateY keyed 0 at frame 0 and 60 at frame 10, with extra (a twist
// channel, say) among the chest's channels.
inline std::string BendFigure(const std::string& extra) {
    return "figureResFile :Runtime:Geometries:Deform:Bend.obj\n"
           "actor hip\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 hip\n\t}\n"
           "actor chest\n\t{\n\tstorageOffset 0 0 0\n\tgeomHandlerGeom 13 chest\n\t}\n"
           "actor hip\n\t{\n\tname hip\n\ton\n\tbend 1\n\tparent UNIVERSE\n"
           "\tendPoint 0 0.5 0\n\torigin 0 0.375 0\n\torientation 0 0 0\n\t}\n"
           "actor chest\n\t{\n\tname chest\n\ton\n\tbend 1\n\tparent hip\n"
           "\tchannels\n\t\t{\n" +
           extra + ChannelBlocks({{"rotateY", "yrot", {{0, 0.0f}, {10, 60.0f}}}}) + "\t\t}\n" +
           "\tendPoint 0 1 0\n\torigin 0 0.5 0\n\torientation 0 0 0\n\t}\n"
           "figure\n\t{\n\tname Bend\n\troot hip\n\taddChild chest\n\t\thip\n\tweld chest\n\t\thip\n"
           "\tdisplayOn 1\n\tallowsBending 1\n\tfigureType 0\n\t}\n";
}

// The twist about y of the chest from y 0.5 (start) to 1.0 (end).
inline constexpr char kChestTwist[] =
    "\t\ttwistY twisty\n\t\t\t{\n\t\t\tname twisty\n\t\t\tinitValue 0\n\t\t\thidden 0\n\t\t\tforceLimits 0\n"
    "\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n"
    "\t\t\t\tk  0  0\n\t\t\t\tsl  1\n\t\t\t\tspl\n\t\t\t\tsm\n\t\t\t\t}\n"
    "\t\t\tstartPt 0.5\n\t\t\tendPt 1\n\t\t\tcenter 0 0.5 0\n\t\t\t}\n";

// The magnet of the grid, on its base, with a sphere zone.
inline std::string MagnetScene() {
    // The grid's section as the writer leaves it: its channel of the
    // magnet comes first (its "addZone" and "deformerProp" lines link
    // nothing; the magnet's own lines do).
    const std::string gridChannel =
        "\tchannels\n\t\t{\n\t\tdeformerPropChan magnet\n\t\t\t{\n\t\t\tname magnet\n\t\t\tinitValue 1\n"
        "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  1\n\t\t\t\t}\n"
        "\t\t\taddZone 1 zone\n\t\t\tdeformerProp magnet\n\t\t\t}\n\t\t}\n";
    std::string grid = GridSections();
    grid.insert(grid.find("\torigin"), gridChannel);
    return SceneText(grid +
                         "baseProp base\n\t{\n\t}\nmagnetDeformerProp magnet\n\t{\n\t}\n"
                         "sphereZoneProp zone\n\t{\n\t}\n"
                         "baseProp base\n\t{\n\tname base\n\ton\n\tparent grid\n\tdeformerProp magnet\n\t}\n"
                         "magnetDeformerProp magnet\n\t{\n\tname magnet\n\ton\n\tparent base\n" +
                         Channels({{"translateY", "ytran", {{0, 0.4f}, {10, 0.8f}}}}) +
                         "\tdeformTarget grid\n\tbaseProp base\n\taddZone zone\n\ttransformPerVertex 1\n\t}\n"
                         "sphereZoneProp zone\n\t{\n\tname zone\n\ton\n\tparent grid\n" +
                         Channels({{"propagatingScale", "scale", {{0, 2.0f}}}}) + LinearFalloff() + "\t}\n",
                     {"grid", "base", "magnet", "zone"});
}

// The wave of the grid, amplitude keyed 0.2 at 0 and 0.4 at 10.
inline std::string WaveScene() {
    return SceneText(GridSections() +
                         "waveDeformerProp wave\n\t{\n\t}\n"
                         "waveDeformerProp wave\n\t{\n\tname wave\n\ton\n\tparent UNIVERSE\n" +
                         Channels(WaveChannels({{0, 0.2f}, {10, 0.4f}})) + "\tdeformTarget grid\n\twaveType 0\n\t}\n",
                     {"grid", "wave"});
}

// The wave at 0.2 blended in by the grid's keyed channel of it.
inline std::string WaveBlendedScene() {
    std::string grid = GridSections();
    grid.insert(grid.find("\torigin"),
                "\tchannels\n\t\t{\n\t\tdeformerPropChan wave\n\t\t\t{\n\t\t\tname wave\n"
                "\t\t\tinitValue 1\n\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0\n"
                "\t\t\t\tk  10  0.5\n\t\t\t\t}\n\t\t\tdeformerProp wave\n\t\t\t}\n\t\t}\n");
    return SceneText(grid +
                         "waveDeformerProp wave\n\t{\n\t}\n"
                         "waveDeformerProp wave\n\t{\n\tname wave\n\ton\n\tparent UNIVERSE\n" +
                         Channels(WaveChannels({{0, 0.2f}})) + "\tdeformTarget grid\n\twaveType 0\n\t}\n",
                     {"grid", "wave"});
}

// The wave at 0.2 limited by a sphere zone moving along x.
inline std::string ZoneOverWaveScene() {
    return SceneText(
        GridSections() +
            "waveDeformerProp wave\n\t{\n\t}\nsphereZoneProp zone\n\t{\n\t}\n"
            "waveDeformerProp wave\n\t{\n\tname wave\n\ton\n\tparent UNIVERSE\n" +
            Channels(WaveChannels({{0, 0.2f}})) +
            "\tdeformTarget grid\n\taddZone zone\n\twaveType 0\n\t}\n"
            "sphereZoneProp zone\n\t{\n\tname zone\n\ton\n\tparent UNIVERSE\n" +
            Channels({{"propagatingScale", "scale", {{0, 2.0f}}}, {"translateX", "xtran", {{0, 0.0f}, {10, 2.0f}}}}) +
            LinearFalloff() + "\t}\n",
        {"grid", "wave", "zone"});
}

// A curve prop through four points on the z axis, moving along x.
inline std::string CurvePropScene() {
    return SceneText(
        "curveProp curve\n\t{\n\t}\n"
        "curveProp curve\n\t{\n\tname curve\n\ton\n\tparent UNIVERSE\n" +
            Channels({{"translateX", "xtran", {{0, 0.0f}, {10, 0.5f}}}}) +
            "\tnumControlPts 4\n\tpt 0 0 0\n\tpt 0 0 1\n\tpt 0 0 2\n\tpt 0 0 3\n\t}\n",
        {"curve"});
}

// The figure "Bend", with the chest's twist channel or without.
inline std::string BendScene(bool twist) { return SceneText(BendFigure(twist ? kChestTwist : ""), {}); }

}  // namespace deformer_scene
