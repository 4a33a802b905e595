/*
 * Maps a file name to its four-character type through a fixed table of extensions.
 * ToolboxFileTypeOfName cuts the name at its last dot and walks the table in order until
 * ExtensionMatches accepts an entry, so the first match wins. There is no mutable state, and 0 is
 * the answer for no type.
 */
#include "platform/toolbox/ToolboxFileTypes.h"

#include <cstring>

#include "base/ResourceFork.h"
#include "platform/crt/CrtStrings.h"

namespace {

// The array size is fixed by kToolboxFileTypeCount, so a new row needs that constant raised too.
// An extension has room for three characters and its NUL; a longer literal does not compile.
constexpr ToolboxFileTypeEntry kTable[kToolboxFileTypeCount] = {
    {MakeFourCharCode("viz2"), "VIZ"}, {MakeFourCharCode(".poz"), "POZ"}, {MakeFourCharCode("pz2T"), "PZ2"},
    {MakeFourCharCode("cr2T"), "CR2"}, {MakeFourCharCode("cm2T"), "CM2"}, {MakeFourCharCode("lt2T"), "LT2"},
    {MakeFourCharCode("pzST"), "PLB"}, {MakeFourCharCode("crST"), "BLB"}, {MakeFourCharCode("ltST"), "LLB"},
    {MakeFourCharCode("cmST"), "CLB"}, {MakeFourCharCode("PICT"), "PCT"}, {MakeFourCharCode("BMP "), "BMP"},
    {MakeFourCharCode("BUM "), "BUM"}, {MakeFourCharCode("TIFF"), "TIF"}, {MakeFourCharCode("AVI "), "AVI"},
    {MakeFourCharCode("ARPI"), "ARP"}, {MakeFourCharCode("RIB "), "RIB"}, {MakeFourCharCode("DXF "), "DXF"},
    {MakeFourCharCode("OBJ "), "OBJ"}, {MakeFourCharCode("3DMF"), "3MF"}, {MakeFourCharCode("3DSM"), "3DS"},
    {MakeFourCharCode("NFF "), "NFF"}, {MakeFourCharCode("TEXT"), "TXT"}, {MakeFourCharCode("VTXT"), "VTX"},
    {MakeFourCharCode("pp2T"), "PP2"}, {MakeFourCharCode("hd2T"), "HD2"}, {MakeFourCharCode("hr2T"), "HR2"},
    {MakeFourCharCode("fc2T"), "FC2"}, {MakeFourCharCode("WAV "), "WAV"}, {MakeFourCharCode("PZ3F"), "PZ3"},
    {MakeFourCharCode("BVH "), "BVH"}, {MakeFourCharCode("PWK "), "PWK"}, {MakeFourCharCode("PHI "), "PHI"},
    {MakeFourCharCode("PZ4S"), "PZS"}, {MakeFourCharCode("MTS "), "MTS"}, {MakeFourCharCode("WRL "), "WRL"},
    {MakeFourCharCode("LWO "), "LWO"}, {MakeFourCharCode("PY  "), "PY "}, {MakeFourCharCode("PYC "), "PYC"},
    {MakeFourCharCode("MTX "), "MTX"}, {MakeFourCharCode("MTZ "), "MTZ"}, {MakeFourCharCode("PZZ "), "PZZ"},
    {MakeFourCharCode("pz2Z"), "P2Z"}, {MakeFourCharCode("cr2Z"), "CRZ"}, {MakeFourCharCode("cm2Z"), "CMZ"},
    {MakeFourCharCode("lt2Z"), "LTZ"}, {MakeFourCharCode("hd2Z"), "HDZ"}, {MakeFourCharCode("fc2Z"), "FCZ"},
    {MakeFourCharCode("hr2Z"), "HRZ"}, {MakeFourCharCode("pp2Z"), "PPZ"},
};

// extension is the table's (upper case, cut at its first blank) but for
// ASCII case alone, whatever the locale: under a Turkish one toupper makes
// no "TIF" of "tif", and makes one of "t\xFDf" (a dotless i).
bool ExtensionMatches(const char* tableExtension, const char* extension) {
    // Only the table's side loses its blanks: "PY " is compared as "PY" and matches "py", while a
    // file extension that itself ends in a blank keeps it.
    size_t n = std::strlen(tableExtension);
    while (n > 0 && tableExtension[n - 1] == ' ') --n;
    // Equal lengths are required first, so "pyc" does not match "PY", and the loop below can index
    // both strings up to n.
    if (std::strlen(extension) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (CrtFoldAscii(extension[i]) != CrtFoldAscii(tableExtension[i])) return false;
    }
    return true;
}

}  // namespace

const ToolboxFileTypeEntry* ToolboxFileTypeTable() { return kTable; }

uint32_t ToolboxFileTypeOfName(const char* name) {
    if (!name) return 0;
    const char* dot = std::strrchr(name, '.');
    // A separator after the last dot means the dot belongs to a folder: in "my.dir\scene" the rest
    // is ".dir\scene", so the name has no extension.
    if (!dot || std::strpbrk(dot, "\\/")) return 0;
    for (const ToolboxFileTypeEntry& entry : kTable) {
        // The dot itself is skipped. A name ending in a dot leaves an empty extension, which
        // equals no row of the table.
        if (ExtensionMatches(entry.extension, dot + 1)) return entry.type;
    }
    return 0;
}
