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
static_assert(sizeof(void*) != 8 || sizeof(FileFormatData) == 16);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatData, formatName) == 8);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, formatName) == 8);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, typeByExtension) == 20);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, extension) == 24);
static_assert(sizeof(void*) != 8 || offsetof(FileFormatDataEx, secondFileType) == 32);
static_assert(sizeof(void*) != 8 || sizeof(FileFormatDataEx) == 40);
#endif

#endif
