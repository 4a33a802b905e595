// The special name table. The alternative forms (short include and template
// paths, "rightLeg" and "leftLeg") lead to the same entry as the preferred
// form that follows or precedes them; the local-to-canonical direction skips
// them and so always gives the preferred form. Row order is binding.
#include "engine/names/NameTables.h"

const NameRow kSpecialNameRows[kSpecialNameRowCount] = {
    {"lCollar", 1024, 19},
    {"rCollar", 1024, 20},
    {"jaw", 1024, 21},
    {":figures:maleCommon.include", 2032, 53, 0, true},
    {":Runtime:figures:maleCommon.include", 2032, 53},
    {":figures:figureCommon.include", 2032, 54, 0, true},
    {":Runtime:figures:figureCommon.include", 2032, 54},
    {":figures:defaultMaterial", 2032, 55, 0, true},
    {":Runtime:figures:defaultMaterial", 2032, 55},
    {"UNIVERSE", 1026, 10},
    {"GROUND", 1026, 9},
    {"Right Leg", 1036, 1},
    {"rightLeg", 1036, 1, 0, true},
    {"Left Leg", 1036, 2},
    {"leftLeg", 1036, 2, 0, true},
    {"Right Arm", 1036, 3},
    {"Left Arm", 1036, 4},
    {"hand type", 1028, 42},
    {"BreastSize", 1028, 43},
    {"originX", 1028, 44},
    {"originY", 1028, 45},
    {"originZ", 1028, 46},
    {"fatness", 1028, 47},
    {":scripts:voriz1SetTemplate", 2032, 43, 0, true},
    {":Runtime:scripts:voriz1SetTemplate", 2032, 43},
};
