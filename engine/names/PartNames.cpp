// The part name table: body parts, cameras, lights, parameters, bump and
// texture choices and default names. Row order is binding (the dolly rows
// come before focal, and turn and front-back come last).
#include "engine/names/NameTables.h"

// Supplies the last table of both main name chains, so its rows are reached after the special,
// content and library rows have missed, or directly through the part translators. Each row gives a
// canonical text, a string list and an index; group and alternative keep their defaults. The index
// is independent of the row's position: entries 25 to 27 of list 1028 stand before entry 15, so
// rows must not be sorted by it. The initialisers must number kPartNameRowCount, since a shortfall
// would compile and leave rows with a null canonical text.
const NameRow kPartNameRows[kPartNameRowCount] = {
    {"BODY", 1024, 1},       {"head", 1024, 2},        {"neck", 1024, 3},
    {"chest", 1024, 4},      {"abdomen", 1024, 5},     {"hip", 1024, 6},
    {"lThigh", 1024, 7},     {"lShin", 1024, 8},       {"lFoot", 1024, 9},
    {"rThigh", 1024, 10},    {"rShin", 1024, 11},      {"rFoot", 1024, 12},
    {"lShldr", 1024, 13},    {"lForeArm", 1024, 14},   {"lHand", 1024, 15},
    {"rShldr", 1024, 16},    {"rForeArm", 1024, 17},   {"rHand", 1024, 18},
    {"MAIN_CAMERA", 1025, 1}, {"SIDE_CAMERA", 1025, 2}, {"TOP_CAMERA", 1025, 3},
    {"FRONT_CAMERA", 1025, 4},
    {"LIGHT1", 1027, 1},     {"LIGHT2", 1027, 2},      {"LIGHT3", 1027, 3},
    {"taper", 1028, 1},      {"twist", 1028, 2},       {"side-side", 1028, 3},
    {"bend", 1028, 4},       {"scale", 1028, 5},       {"xScale", 1028, 6},
    {"yScale", 1028, 7},     {"zScale", 1028, 8},      {"xrot", 1028, 9},
    {"yrot", 1028, 10},      {"zrot", 1028, 11},       {"xtran", 1028, 12},
    {"ytran", 1028, 13},     {"ztran", 1028, 14},
    {"dollyX", 1028, 25},    {"dollyY", 1028, 26},     {"dollyZ", 1028, 27},
    {"focal", 1028, 15},     {"pitch", 1028, 16},      {"yaw", 1028, 17},
    {"roll", 1028, 18},      {"RED", 1028, 19},        {"GREEN", 1028, 20},
    {"BLUE", 1028, 21},      {"INTENSITY", 1028, 22},
    {"No Bump", 2029, 1},    {"Male Muscle Bump", 2029, 2}, {"Female Muscle Bump", 2029, 3},
    {"No Texture", 2029, 4}, {"Male Muscle Texture", 2029, 5}, {"Female Muscle Texture", 2029, 6},
    {"Figure", 1030, 1},     {"Untitled", 1030, 2},
    {"turn", 1028, 23},      {"front-back", 1028, 24},
};
