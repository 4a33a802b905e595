// Map pictures of an import: the picture file each map of a material was
// resolved to is looked at once per import, and a file that cannot serve as
// a picture (missing, unreadable, cut short, or not of the kind its name or
// signature says) is told to the host as an information text
// (EngineReports.h). What the import yields does not change: the host's
// material simply gets no picture for that map.
//
// The look is cheap and bounded: the signature, the header and the end of
// the file of the common map kinds (BMP, TIFF, JPEG, PNG, GIF), never the
// pixels. A file of another kind that carries no known signature is left to
// the host unless its extension names one of those kinds.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

enum class MapPictureFault : uint8_t {
    None,
    Missing,     // no such file
    Unreadable,  // there, but it cannot be opened or read
    Truncated,   // ends before its header or its data says
    Malformed,   // not a picture of its kind
};

// The fault of the picture file at a Windows path.
MapPictureFault CheckMapPicture(const char* winPath);

// The information text of a fault of the file at winPath, naming it by its
// full Windows path (C:\home\Voriz\Runtime\textures\skin.bmp for
// /home/Voriz\Runtime\textures\skin.bmp; winPath as it is when it has
// none); empty for None.
std::string MapPictureFaultText(MapPictureFault fault, const char* winPath);

// Each map file once: the first look at a faulty file reports it; later
// looks at the same path (another material, another map kind) do nothing.
class MapPictureReports {
public:
    // Looks at the file when an observer hears reports and the path is new.
    void Check(const char* winPath);

private:
    std::unordered_set<std::string> seen_;
};
