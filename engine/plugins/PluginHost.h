// The plug-in host: finds plug-in libraries in the plug-ins folder, reads
// the property list each carries, starts each so that it registers its file
// formats and filters through the suites (PluginSuites.h), keeps one
// PlugInRecord per registration, and loads a plug-in again to send it a
// selector with a message block.
//
// Plug-ins are libraries of file type 'ARPI' (PluginInterface.h) loaded
// through platform/win32 (Win32Library.h). No C++ exception crosses a call
// into a plug-in: one thrown there answers '!MEM'.
#pragma once

#include <cstdint>

#include "engine/plugins/PlugInRecord.h"
#include "engine/port/FileSpec.h"

// Result codes.
inline constexpr int32_t kPlugInBadParameter = MakeFourCharCode("PARM");
inline constexpr int32_t kPlugInNotLoadable = MakeFourCharCode("NAM?");
inline constexpr int32_t kPlugInNoSuite = MakeFourCharCode("STE?");
inline constexpr int32_t kPlugInOutOfMemory = MakeFourCharCode("!MEM");
inline constexpr int32_t kPlugInTooMany = MakeFourCharCode("INIT");
inline constexpr int32_t kPlugInStopped = MakeFourCharCode("STOP");
inline constexpr int32_t kPlugInDebug = MakeFourCharCode("DBUG");

// The string lists and the notice that the runs and the suites share: the
// document texts (default names), the suites' texts (progress) and the
// notice to the scene's owner that an import or an export begins.
inline constexpr int16_t kPlugInDocumentList = 128;
inline constexpr int16_t kPlugInSuiteTextList = 1031;
inline constexpr int32_t kPlugInBeginNotice = 1117;

inline constexpr uint32_t kPlugInFileType = MakeFourCharCode("ARPI");
inline constexpr uint32_t kPropertyListType = MakeFourCharCode("PIPL");
inline constexpr uint16_t kPropertyListId = 16000;
inline constexpr uint16_t kPlugInResourceFileId = 1985;

// String lists of the port resource file.
inline constexpr int16_t kPlugInPathList = 2032;
inline constexpr int16_t kPlugInFolderEntry = 69;
inline constexpr int16_t kPlugInCategoryEntry = 5;
inline constexpr int16_t kPlugInTooManyEntry = 7;
inline constexpr int16_t kPlugInFailedEntry = 23;
inline constexpr int16_t kPlugInAlertFormat = 8;

inline constexpr char kStartupSelector[] = "AI Startup Plug-in";
inline constexpr char kUnloadSelector[] = "AI Unload Plug-in";

void PluginHostInit();
// The folder walk's callback for one plug-in file.
void LoadPlugInFile(unsigned char* name, int16_t volume, CatalogRecord* entry, void* user);
int32_t AcquirePlugIn(PlugInRecord* record);
int32_t ReleasePlugIn(PlugInRecord* record);
// The entry point's result, or 'NAM?' when the record cannot be acquired or
// has no entry point. message may be null (the host's own 3-word block).
int32_t SendPlugInMessage(PlugInRecord* record, const char* selector, void* message);
void ResetCallState();
void ReportPlugInError(PlugInRecord* record, int32_t result);
void AdoptRegisteredRecords(void* globals);
// "Plugin: <name>\n" to standard output (name length-prefixed).
void TracePlugInName(const unsigned char* name);
// The error-reporting switch; answers the previous value.
uint32_t SetPlugInErrorReporting(uint32_t on);

// The two list-ready flags; the universe start clears both.
int16_t* PluginListsReady();
void ClearPluginListsReady();
