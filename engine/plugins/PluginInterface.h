/* The calling interface between the plug-in host and its plug-ins on x86-64
   Linux: what a plug-in library includes.

   A plug-in is a shared library whose file name ends in ".arp" (file type
   'ARPI'). Its resources sit in a side-car beside it, the resource file of
   the same name with the extension ".rsr": "PIPL" 16000 holds its property
   list (the entry point's name under 'wx86', its version under 'vers' or
   'ivrs'); an optional "rsrc" 1985 names a resource file of the plug-in's own
   (zero-terminated), opened and made current around each of its messages.

   The library exports its entry point under the 'wx86' name, with C linkage
   and the type PlugInEntryPoint: it is called with a selector (a text naming
   the request, "AI Startup Plug-in", "AI Unload Plug-in", ...) and a message
   block that starts with a PlugInMessage, and answers 0 or an error code (a
   four-character code, first character in the most significant byte). It may
   replace the globals word of the message; the host keeps it across unloads.

   The host's services are suites: tables of functions found by name and
   version through the BasicSuite of every message. Every function answers a
   32-bit result, 0 for success. No C++ exception crosses this interface: the
   host catches one thrown in a plug-in's entry point or raised in a suite
   function and answers '!MEM'; a plug-in must not let one escape either.

   Records keep their fields in this order with fixed-width integers. The
   plug-in reference and the globals are pointer-sized (on the 32-bit system
   every word of these records was 32 bits: PlugInMessage was 12 bytes, the
   registration data 8 and 28 bytes); the offsets below are checked. */
#ifndef VORIZ_PLUGIN_INTERFACE_H
#define VORIZ_PLUGIN_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*PlugInEntryPoint)(const char* selector, void* message);

/* Suite lookup: 0 and the table, or 'STE?' and null when there is no suite of
   that name accepting that version. ReleaseSuite does nothing. */
typedef int32_t (*AcquireSuiteProc)(const char* name, int32_t version, const void** suite);
typedef int32_t (*ReleaseSuiteProc)(const char* name, int32_t version);

typedef struct BasicSuite {
    AcquireSuiteProc AcquireSuite;
    ReleaseSuiteProc ReleaseSuite;
} BasicSuite;

/* The head of every message. */
typedef struct PlugInMessage {
    void* plugInReference;  /* what the plug-in gave when it registered */
    void* globals;          /* the plug-in's own, written back by it */
    BasicSuite* basic;
} PlugInMessage;

/* A suite entry that takes any arguments, does nothing and answers 0. */
typedef int32_t (*PlugInNoOperation)(void);

/* "AI Block Suite", version 2 or below: blocks of the C heap with their size
   in front. A negative size is 'PARM'; a block too large for the heap '!MEM'. */
typedef struct BlockSuite {
    int32_t (*NewBlock)(int32_t size, void** block);
    int32_t (*DisposeBlock)(void* block);
    int32_t (*ResizeBlock)(void* block, int32_t size, void** resized);
    int32_t (*GetBlockSize)(void* block, int32_t* size);
    PlugInNoOperation Reserved4;
    int32_t (*Reserved5)(int32_t* first, int32_t* second);
} BlockSuite;

/* Registration data of "AI File Format Suite" (version 4 or below). */
typedef struct FileFormatData {
    uint32_t fileType;
    uint32_t padding;
    const unsigned char* formatName; /* length-prefixed, at most 63 characters kept */
} FileFormatData;

/* Registration data of "DUV File Format Suite" (version 1 or below). */
typedef struct FileFormatDataEx {
    uint32_t fileType;               /* 0xFFFFFFFF: chosen by extension */
    uint32_t padding;
    const unsigned char* formatName; /* length-prefixed, at most 63 characters kept */
    uint32_t unread;
    uint32_t typeByExtension;        /* the file type when fileType is 0xFFFFFFFF */
    unsigned char extension[8];      /* length-prefixed, without the dot */
    uint32_t secondFileType;         /* also accepted when reading; 0 = none */
    uint32_t padding2;
} FileFormatDataEx;

/* Options of the registrations. */
enum {
    kPlugInFormatReads = 1,
    kPlugInFormatWrites = 2,
    kPlugInFormatReadHidden = 4
};

typedef struct FileFormatSuite {
    int32_t (*RegisterFileFormat)(void* plugInReference, int32_t unread, const FileFormatData* data,
                                  int32_t options);
    PlugInNoOperation Reserved[6];
} FileFormatSuite;

typedef struct FileFormatSuiteEx {
    int32_t (*RegisterFileFormatEx)(void* plugInReference, int32_t unread, const FileFormatDataEx* data,
                                    int32_t options);
} FileFormatSuiteEx;

/* "AI User Suite", version 2 or below. Texts are length-prefixed in buffers
   of 256 bytes; fixed values are 16.16. */
typedef struct UserSuite {
    int32_t (*CheckCancel)(void);
    int32_t (*ReportProgress)(int32_t current, int32_t total);
    int32_t (*SetProgressText)(const char* text);
    int32_t (*CloseProgress)(void);
    int32_t (*FixedToText)(int32_t fixed, unsigned char* text);
    int32_t (*TextToFixedFirst)(const unsigned char* text, int32_t* fixed);
    int32_t (*FixedToTextPrecision)(int32_t fixed, int16_t precision, unsigned char* text);
    int32_t (*TextToFixed)(const unsigned char* text, int32_t* fixed);
    int32_t (*FixedToPointText)(int32_t fixed, unsigned char* text);
    int32_t (*PointTextToFixed)(const unsigned char* text, int32_t* fixed);
    int32_t (*UnitName)(int16_t unit, unsigned char* text);
} UserSuite;

/* "AI 3D File Format Suite", version 4 and up: a scene written out as flat
   arrays and a file read in as a prop; 89 entries. The Reserved entries
   take any arguments and answer 0; the import entries answer '!IMP'.
   Out arguments are the plug-in's; a null one is 'PARM'. The records of
   the export follow. */
typedef struct ThreeDCornerRecord {  /* entry 30 */
    int32_t first;                    /* 0 */
    int16_t values[4];                /* 0, 2, 0, 0 */
} ThreeDCornerRecord;

typedef struct ThreeDShadingRecord { /* entry 22 */
    float values[7];                  /* 1, 0, 0, 1, 1, 1, 1 */
    int16_t count;                    /* 4 */
    int16_t padding;
} ThreeDShadingRecord;

enum { kThreeDNameBlockBytes = 172, kThreeDMaterialLimit = 240 };

/* One exported triangle: indices 0-based in the export arrays. */
typedef struct TriangleIndexRecord {
    int16_t object;        /* 1-based */
    int16_t edgeFlags;     /* 7 when handed out */
    int32_t vertices[3];
    int32_t normals[3];
    int32_t texCoords[3];
    int16_t material;      /* 1-based; 0: none */
    int16_t padding;
} TriangleIndexRecord;

/* Handed to BeginSceneExport: the host fills it and reads the in fields. */
enum { kExportPolygonMode = 3 };
typedef struct ExportHeader {
    uint32_t fileType;          /* out: 'DA3D' */
    char application[256];      /* out: zero-terminated */
    int32_t mode;               /* in, written back: 3 polygons as they are, else triangles */
    int32_t setting;            /* out: the export setting word, sign-extended */
    int32_t keepWinding;        /* in, written back */
    int32_t ownMaterials;       /* in, written back: 0 one default material per object */
    float scale;                /* out: 103.22581 */
} ExportHeader;

/* The counts of one object (object 0: the totals, firstActor null). */
typedef struct ObjectCounts {
    int32_t polygons;
    int32_t vertices;
    int32_t normals;
    int32_t texCoords;
    int32_t largestCorners;
    void* firstActor;
} ObjectCounts;

typedef struct ObjectInfo {
    int16_t object;             /* props 1..P, then figures or body parts */
    uint8_t firstObject;
    uint8_t padding;
    float bounds[6];            /* min x, max x, min y, max y, min z, max z */
    int16_t values[10];         /* -1 */
    uint8_t padding2[8];
    char name[256];             /* internal name, zero-terminated */
} ObjectInfo;

/* A triangle with its corners looked up. */
typedef struct ExportTriangleRecord {
    int16_t object;
    int16_t flags;
    float positions[3][3];
    float normals[3][3];
    float texCoords[3][2];
    int16_t material;
    int16_t padding;
} ExportTriangleRecord;

typedef struct ExportMaterial {
    float diffuse;
    float specular;
    float zero;
    uint32_t colour;            /* 0x00RRGGBB */
    char name[256];
} ExportMaterial;

/* Filled by GetExportPolygon; the three arrays are the caller's. */
typedef struct ExportPolygon {
    int16_t object;
    int16_t cornerCount;
    int32_t* vertices;
    int32_t* normals;
    int32_t* texCoords;
    int32_t material;
} ExportPolygon;

typedef struct PolygonRef {
    int32_t cornerCount;        /* 3 */
    int32_t* vertices;
    int32_t* normals;
    int32_t* texCoords;
} PolygonRef;

/* One object's mesh, made by GetObjectMesh and freed by DisposeObjectMesh.
   Its index triples are its own, relative to the object's first vertex,
   normal and texture coordinate; its texture coordinates are its own copy
   with V mirrored over the export's range. */
typedef struct ObjectMeshPart {
    uint8_t objectIndex;
    uint8_t edgeFlags;          /* 7 */
    int16_t padding;
    int32_t polygons;
    int32_t vertices;
    int32_t normals;
    int32_t texCoords;
    int32_t reserved;
    PolygonRef* polygonRefs;
    float* firstVertex;         /* the object's part of the export arrays */
    float* firstNormal;
    float* firstTexCoord;       /* the mesh's own mirrored copy */
    int32_t reserved2;
} ObjectMeshPart;

typedef struct ObjectMesh {
    int16_t firstObject;
    int16_t padding;
    int16_t object;
    int16_t padding2;
    float bounds[6];
    int16_t values[10];
    int32_t two;                /* 2 */
    ObjectMeshPart part;
    int32_t unused[17];
} ObjectMesh;

/* The import. The block of BeginGeometryImport: words 1 and 2 in are the
   keep-winding and materials flags; out: 3, the two flags, 0. */
typedef struct ImportBeginBlock {
    int32_t words[4];
} ImportBeginBlock;

/* One polygon pushed by AddImportPolygon; the index arrays are the
   plug-in's, cornerCount entries each. */
typedef struct ImportPolygonRecord {
    int16_t object;             /* 1-based */
    int16_t cornerCount;        /* 3 or more */
    const int32_t* vertices;
    const int32_t* normals;     /* or null */
    const int32_t* texCoords;   /* or null; a first entry of -1: none */
    int16_t material;           /* 1-based; 0: the object's */
    int16_t padding;
} ImportPolygonRecord;

/* Slot 85 hands out the scene interface and the first two export
   parameter words. The interface is the module's VorizSceneInterface over
   the current scene (host/VorizSceneInterface.h): a plug-in calls its
   virtual operations, in that header's order, built against it with the
   same compiler family; slot 86 deletes it. */
typedef struct SceneInterfaceOut {
    void* sceneInterface;
    int32_t parameters[2];
} SceneInterfaceOut;

/* The sinks of slot 87: a pointer to a table of operations, each called
   with the sink first, followed by two 16-bit fields (0 and 1). The
   geometry is the engine's mesh record; the sink copies it into a new prop
   of the current scene and always answers 0. */
typedef struct GeometrySink GeometrySink;
typedef struct GeometrySinkOperations {
    int32_t (*AddImportedGeometry)(GeometrySink* sink, const char* name, int32_t unread1, int32_t unread2,
                                   int32_t unread3, int32_t unread4, void* geometry, int32_t unread5,
                                   int32_t unread6);
} GeometrySinkOperations;
struct GeometrySink {
    const GeometrySinkOperations* operations;
    int16_t first;
    int16_t second;
};

/* Fifteen operations that each take one word and answer 0. */
typedef struct StubSink StubSink;
typedef struct StubSinkOperations {
    int32_t (*Operation[15])(StubSink* sink, int32_t word);
} StubSinkOperations;
struct StubSink {
    const StubSinkOperations* operations;
    int16_t first;
    int16_t second;
};

typedef struct ImportSinks {
    GeometrySink* geometry;
    StubSink* stub;
} ImportSinks;

typedef struct ThreeDFileFormatSuite {
    int32_t (*GetObjectMesh)(int16_t object, ObjectMesh** out);     /* 0 */
    int32_t (*DisposeObjectMesh)(ObjectMesh* mesh);                 /* 1 */
    int32_t (*GetCallbackWords)(int32_t** a, int32_t** b);          /* 2 */
    int32_t (*SetCallbackWords)(int32_t a, int32_t b);              /* 3 */
    PlugInNoOperation Reserved4[2];                                 /* 4, 5 */
    int32_t (*ClearBlock)(void* block);                             /* 6: 172 bytes */
    PlugInNoOperation Reserved7[2];                                 /* 7, 8 */
    int32_t (*BeginSceneExport)(ExportHeader* header);              /* 9 */
    int32_t (*GetDocumentName)(char* text);                         /* 10 */
    int32_t (*GetViewRect)(int16_t* four);                          /* 11 */
    int32_t (*GetAxes)(float* ten);                                 /* 12 */
    int32_t (*GetObjectCount)(int16_t* out);                        /* 13 */
    int32_t (*GetObjectInfo)(int16_t object, ObjectInfo* out);      /* 14 */
    int32_t (*GetMaterialLimit)(int16_t* out);                      /* 15 */
    int32_t (*GetMaterialCount)(int16_t* out);                      /* 16 */
    int32_t (*GetMaterial)(int16_t material, ExportMaterial* out);  /* 17 */
    int32_t (*FindObjectByNumber)(int16_t number, int16_t* out);    /* 18 */
    int32_t (*GetMaterialSlots)(int16_t* out);                      /* 19 */
    int32_t (*GetOne)(int16_t* out);                                /* 20 */
    int32_t (*GetAmbient)(float* four);                             /* 21 */
    int32_t (*GetShading)(int16_t index, ThreeDShadingRecord* out); /* 22 */
    int32_t (*GetThree)(int16_t* out);                              /* 23 */
    int32_t (*GetQuad)(int32_t unused, int16_t* four);              /* 24 */
    int32_t (*GetByte25)(int32_t unused, uint8_t* out);             /* 25 */
    int32_t (*GetSixteen)(int32_t unused, float* sixteen);          /* 26 */
    int32_t (*GetTriple)(int32_t unused, int16_t* three);           /* 27 */
    int32_t (*GetWord28)(int32_t unused, int32_t* out);             /* 28 */
    int32_t (*GetLimit29)(int16_t* out);                            /* 29 */
    int32_t (*GetCorner)(ThreeDCornerRecord* out);                  /* 30 */
    int32_t (*GetByte31)(uint8_t* out);                             /* 31 */
    int32_t (*GetByte32)(uint8_t* out);                             /* 32 */
    int32_t (*GetByte33)(uint8_t* out);                             /* 33 */
    int32_t (*GetFive)(int16_t* out);                               /* 34 */
    int32_t (*GetByteFive)(uint8_t* out);                           /* 35 */
    int32_t (*GetWord36)(int32_t* out);                             /* 36: '!IMP' */
    int32_t (*GetObjectCounts)(int32_t object, ObjectCounts* out);  /* 37 */
    int32_t (*GetTriangleIndices)(int32_t index, TriangleIndexRecord* out);/* 38 */
    int32_t (*GetVertex)(int32_t index, float* three);              /* 39 */
    int32_t (*GetNormal)(int32_t index, float* three);              /* 40 */
    int32_t (*GetTexCoord)(int32_t index, float* two);              /* 41 */
    int32_t (*GetPolygonTotal)(int32_t* out);                       /* 42 */
    int32_t (*GetTriangle)(int32_t index, ExportTriangleRecord* out);     /* 43 */
    int32_t (*EndSceneExport)(void);                                /* 44 */
    int32_t (*BeginGeometryImport)(ImportBeginBlock* block);        /* 45: block or null */
    int32_t (*SetImportName)(const char* text);                     /* 46 */
    PlugInNoOperation Import47[2];                                  /* 47, 48 */
    int32_t (*SetObjectCount)(int16_t count);                       /* 49: 1..240 */
    int32_t (*SetObjectInfo)(int16_t object, const ObjectInfo* info);/* 50: 1-based */
    int32_t (*SetMaterialCount)(int16_t count);                     /* 51: 0..240 */
    int32_t (*SetMaterial)(int16_t material, const ExportMaterial* record);  /* 52: 1-based */
    PlugInNoOperation Reserved53[3];                                /* 53-55 */
    int32_t (*CheckSlot56)(int16_t index);                          /* 56: 0..239 */
    PlugInNoOperation Reserved57[2];                                /* 57, 58 */
    int32_t (*CheckSlot59)(int16_t index);                          /* 59: 0..239 */
    int32_t (*CheckSlot60)(int16_t index, void* out);               /* 60: 0..239 */
    PlugInNoOperation Reserved61[4];                                /* 61-64 */
    int32_t (*BeginUnbuiltImport)(int32_t word);                    /* 65: '!IMP' */
    int32_t (*SetImportCounts)(int32_t polygons, int32_t vertices, int32_t normals, int32_t texCoords,
                               int32_t largestCorners, int32_t sixth);  /* 66 */
    int32_t (*SetImportTriangle)(int32_t index, const TriangleIndexRecord* record); /* 67 */
    int32_t (*SetImportVertex)(int32_t index, float x, float y, float z);  /* 68 */
    int32_t (*SetImportNormal)(int32_t index, float x, float y, float z);  /* 69 */
    int32_t (*SetImportTexCoord)(int32_t index, float u, float v);         /* 70 */
    int32_t (*SetTriangleRecordCount)(int32_t count);               /* 71 */
    int32_t (*SetTriangleRecord)(int32_t index, const ExportTriangleRecord* record); /* 72 */
    int32_t (*BeginDirectTriangles)(void);                          /* 73 */
    int32_t (*AddImportTriangle)(const ExportTriangleRecord* record);/* 74 */
    int32_t (*IsDirectTriangleState)(void);                         /* 75 */
    int32_t (*FinishGeometryImport)(void);                          /* 76 */
    int32_t (*AbortGeometryImport)(void);                           /* 77 */
    int32_t (*ShowPlugInMessage)(const char* text);                 /* 78 */
    PlugInNoOperation Reserved79;                                   /* 79 */
    int32_t (*GetByte80)(int32_t a, int32_t b, uint8_t* out);       /* 80 */
    int32_t (*GetExportPolygon)(int32_t index, ExportPolygon* polygon);/* 81 */
    int32_t (*BeginImportPolygons)(void);                           /* 82 */
    int32_t (*AddImportPolygon)(const ImportPolygonRecord* record); /* 83 */
    PlugInNoOperation Reserved84;                                   /* 84 */
    int32_t (*OpenSceneInterface)(SceneInterfaceOut* out);          /* 85 */
    int32_t (*CloseSceneInterface)(void);                           /* 86 */
    int32_t (*CreateImportSinks)(ImportSinks* out);                 /* 87 */
    int32_t (*FreeImportSinks)(void);                               /* 88 */
} ThreeDFileFormatSuite;

/* One entry of an import option list: eleven options, then an entry whose
   name is empty. */
enum { kImportOptionOnOff = 0, kImportOptionNumber = 1 };
typedef struct ImportOptionEntry {
    char name[256];  /* zero-terminated */
    int32_t id;
    int32_t kind;
    union {
        int32_t flag;  /* kind 0 */
        float number;  /* kind 1 */
    } value;
    unsigned char unused[520 - 268];
} ImportOptionEntry;

/* A file as the host hands it to a plug-in: volume reference, folder id and
   length-prefixed name (264 bytes). */
typedef struct PlugInFileSpec {
    int16_t volume;
    int16_t padding;
    int32_t folderId;
    unsigned char name[256];
} PlugInFileSpec;

/* The option of a FileFormatMessage. */
enum { kFileFormatCopy = 0, kFileFormatRead = 1, kFileFormatWrite = 2 };

/* The message of "AI Get File Format Parameters" and "AI Go File Format". */
typedef struct FileFormatMessage {
    PlugInMessage head;
    void* formatReference; /* the plug-in reference of the format being run */
    PlugInFileSpec file;
    int32_t option;
} FileFormatMessage;

/* The message of "AI Get Filter Parameters" and "AI Go Filter". */
typedef struct FilterMessage {
    PlugInMessage head;
    void* filterReference; /* the plug-in reference of the filter being run */
    int32_t parameter;     /* the filter parameter word */
} FilterMessage;

/* Scripted runs and calls by name write two words into the block the
   plug-in's globals pointer designates: the parameter pointer at byte 16
   (pointer-sized) and the 32-bit parameter word at byte 24 (on the 32-bit
   system: bytes 16 and 20). A plug-in that takes parameters this way keeps
   bytes 16 to 27 of its globals free for them. */
#define PLUGIN_GLOBALS_PARAMETER_OFFSET 16
#define PLUGIN_GLOBALS_WORD_OFFSET 24

#ifdef __cplusplus
}  /* extern "C" */

static_assert(sizeof(PlugInFileSpec) == 264);
static_assert(offsetof(PlugInFileSpec, folderId) == 4);
static_assert(offsetof(PlugInFileSpec, name) == 8);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatMessage, formatReference) == 24);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatMessage, file) == 32);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatMessage, option) == 296);
static_assert(sizeof(void*) != 8 || offsetof(FilterMessage, parameter) == 32);

static_assert(sizeof(ImportOptionEntry) == 520);
static_assert(offsetof(ImportOptionEntry, id) == 256);
static_assert(offsetof(ImportOptionEntry, value) == 264);

static_assert(sizeof(PlugInMessage) == 3 * sizeof(void*));
static_assert(offsetof(PlugInMessage, globals) == sizeof(void*));
static_assert(offsetof(PlugInMessage, basic) == 2 * sizeof(void*));
static_assert(sizeof(BasicSuite) == 2 * sizeof(void*));
static_assert(sizeof(BlockSuite) == 6 * sizeof(void*));
static_assert(sizeof(FileFormatSuite) == 7 * sizeof(void*));
static_assert(sizeof(FileFormatSuiteEx) == 1 * sizeof(void*));
static_assert(sizeof(UserSuite) == 11 * sizeof(void*));
static_assert(sizeof(ThreeDFileFormatSuite) == 89 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, BeginSceneExport) == 9 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, EndSceneExport) == 44 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, CheckSlot56) == 56 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, BeginUnbuiltImport) == 65 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, GetExportPolygon) == 81 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, BeginGeometryImport) == 45 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, SetMaterial) == 52 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, AbortGeometryImport) == 77 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, BeginImportPolygons) == 82 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, OpenSceneInterface) == 85 * sizeof(void*));
static_assert(offsetof(ThreeDFileFormatSuite, FreeImportSinks) == 88 * sizeof(void*));
static_assert(sizeof(void*) != 8 || sizeof(SceneInterfaceOut) == 16);
static_assert(offsetof(GeometrySink, first) == sizeof(void*));
static_assert(sizeof(ImportBeginBlock) == 16);
static_assert(sizeof(void*) != 8 || sizeof(ImportPolygonRecord) == 40);
static_assert(sizeof(void*) != 4 || sizeof(ImportPolygonRecord) == 20);
static_assert(sizeof(ThreeDCornerRecord) == 12);
static_assert(sizeof(TriangleIndexRecord) == 44);
static_assert(offsetof(TriangleIndexRecord, material) == 40);
static_assert(sizeof(ThreeDShadingRecord) == 32);
static_assert(sizeof(ExportHeader) == 280);
static_assert(offsetof(ExportHeader, mode) == 260);
static_assert(offsetof(ExportHeader, scale) == 276);
static_assert(sizeof(ObjectInfo) == 312);
static_assert(offsetof(ObjectInfo, bounds) == 4);
static_assert(offsetof(ObjectInfo, values) == 28);
static_assert(offsetof(ObjectInfo, name) == 56);
static_assert(sizeof(ExportTriangleRecord) == 104);
static_assert(offsetof(ExportTriangleRecord, material) == 100);
static_assert(sizeof(ExportMaterial) == 272);
static_assert(offsetof(ObjectMesh, object) == 4);
static_assert(offsetof(ObjectMesh, bounds) == 8);
static_assert(offsetof(ObjectMesh, values) == 32);
static_assert(offsetof(ObjectMesh, two) == 52);
static_assert(offsetof(ObjectMesh, part) == 56);
static_assert(sizeof(void*) != 4 || sizeof(ObjectMesh) == 168);
static_assert(sizeof(void*) != 8 || sizeof(FileFormatData) == 16);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatData, formatName) == 8);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, formatName) == 8);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, typeByExtension) == 20);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, extension) == 24);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, secondFileType) == 32);
static_assert(sizeof(void*) != 8 || sizeof(FileFormatDataEx) == 40);
#endif

#endif
