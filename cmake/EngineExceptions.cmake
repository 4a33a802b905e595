# Engine sources allowed a group of the names engine/ForbiddenCalls.h
# poisons, one entry per source: "<path from the repository root>:<GROUP>..."
# with the groups ALLOCATION, FILES, PROCESS, LOCALE, NUMBER_TEXT, RANDOM.

set(VORIZ_ENGINE_EXCEPTIONS
    # The replaceable default allocator of the port layer.
    engine/port/DynArray.cpp:ALLOCATION
)

# TEMPORARY: sources that still make direct calls while their move to the
# port allocator, platform/win32's files and base's number text is under way.
# Delete each entry when its source is clean; this list only shrinks.
list(APPEND VORIZ_ENGINE_EXCEPTIONS
    # C heap calls.
    engine/math/GeometryMaterials.cpp:ALLOCATION
    engine/math/GeometryMerge.cpp:ALLOCATION:NUMBER_TEXT  # calloc; snprintf of names
    engine/port/PortStrings.cpp:ALLOCATION
    # A local variable named "free" (rename it to drop the entry).
    engine/port/PortEnvironment.cpp:ALLOCATION
    # C number text.
    engine/port/IndexedString.cpp:NUMBER_TEXT  # strtol
    engine/port/NumberText.cpp:NUMBER_TEXT     # atof, snprintf
    engine/port/PString.cpp:NUMBER_TEXT        # sscanf, strtoll
    engine/port/PortStartup.cpp:NUMBER_TEXT    # atoi
    engine/port/PortText.cpp:NUMBER_TEXT       # atof
    # FileStream.h holds a FILE and declares Printf with format(printf), and
    # platform/win32/Win32Stdio.h returns FILE: every includer is listed.
    engine/fileio/FileStream.cpp:FILES:NUMBER_TEXT
    engine/fileio/GzFileStream.cpp:FILES:NUMBER_TEXT:ALLOCATION
    engine/fileio/GeometryCache.cpp:FILES:NUMBER_TEXT
    engine/fileio/GeometryResourceFile.cpp:FILES:NUMBER_TEXT
    engine/fileio/ObjReader.cpp:FILES:NUMBER_TEXT
    engine/fileio/ObjWriter.cpp:FILES:NUMBER_TEXT
    engine/fileio/OpenStream.cpp:FILES:NUMBER_TEXT
)
