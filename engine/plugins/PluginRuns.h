// Plug-in runs: one complete request to a registered plug-in. A run loads
// the plug-in once for its whole selector sequence.
#pragma once

#include <cstdint>

#include "engine/plugins/PlugInRecord.h"
#include "engine/plugins/PluginHost.h"
#include "engine/port/CircularList.h"

inline constexpr int32_t kPlugInNoRecord = -1;
// Bytes of the parameter buffer that CallPlugInByName hands over when the
// caller gives none (made on first need and kept).
inline constexpr int32_t kPlugInParameterBufferBytes = 26000;

inline constexpr char kReloadSelector[] = "AI Reload Plug-in";
inline constexpr char kAboutSelector[] = "AI About Plug-in";
inline constexpr char kScriptParametersSelector[] = "AI Set Python Parameters";
inline constexpr char kFileFormatParametersSelector[] = "AI Get File Format Parameters";
inline constexpr char kFileFormatGoSelector[] = "AI Go File Format";
inline constexpr char kFilterParametersSelector[] = "AI Get Filter Parameters";
inline constexpr char kFilterGoSelector[] = "AI Go Filter";

// Entries of the runs' texts in the document list (PluginHost.h).
inline constexpr int16_t kPlugInDefaultNameEntry = 5;
inline constexpr int16_t kPlugInSavePromptEntry = 10;
inline constexpr int16_t kPlugInCopyNameEntry = 11;
// A copy's name is cut to this many characters.
inline constexpr int32_t kPlugInCopyNameChars = 32;

// The record of list a run works on, or null (the list is empty, or nothing
// matches). Without an extension: the record at the 1-based index (1 or
// less is the first). With one: the first record whose extension is not
// empty and equals it exactly and, when plugInFileName is given, whose
// plug-in file name equals that.
PlugInRecord* ChoosePlugInRecord(CircularNode& list, int16_t index, const char* extension,
                                 const char* plugInFileName);

// The selector sequence every run ends in: reload; about (while Alt is
// held) or, for scripted runs, the two globals words and the script
// selector, then the parameters selector and, when it succeeds, go (file
// format selectors for list codes 2 to 4, filter selectors otherwise);
// unload. message is a FileFormatMessage or a FilterMessage. The result is
// that of about, go or the failed parameters selector, or of unload when
// all else succeeded; an acquire failure is returned with nothing sent.
int32_t RunPlugInSelectors(PlugInRecord* record, void* message, int32_t parameter, void* scriptParameters);

// Sends selector to the read format found by extension (required) and
// plug-in file name, between reload and unload, after writing the two
// globals words (parameters, or the shared buffer when null, and the
// parameter word). -1 when no record matches; 'NAM?' when it cannot be
// loaded.
int32_t CallPlugInByName(const char* selector, int32_t parameter, const char* extension, const char* plugInFileName,
                         void* parameters);

// Reads a file with the read format chosen by index or extension and
// plug-in file name: file when given and alwaysAsk is off, otherwise the
// file chosen in the open box ('STOP' when cancelled: nothing is loaded;
// 'PARM' when the folder the box answered cannot be resolved).
// The file becomes the record's last file (and, from the box, the last
// chosen file).
int32_t ImportWithPlugIn(int16_t index, bool alwaysAsk, const char* extension, const PlugInFileSpec* file,
                         const char* plugInFileName, int32_t parameter, void* scriptParameters);

// Writes a file with the write format chosen by index or extension: the
// file chosen in the save box when ask is on ('STOP' when cancelled), else
// file when given, else the last chosen file. Without singleFile the name
// is numbered "<name>_<sequence + 1>.<extension>" (the name losing its own
// extension) in the record's last file and the message, while the last
// chosen file keeps the plain name; a numbered name that does not fit 255
// characters gives 'PARM' before the plug-in is loaded.
int32_t ExportWithPlugIn(int16_t index, bool singleFile, int32_t sequence, bool ask, const char* extension,
                         const PlugInFileSpec* file, const char* plugInFileName, int32_t parameter,
                         void* scriptParameters);

// Runs the filter at the 1-based position (1 or less: the first) of the
// category menu listIndex (1 to 19). -1 when there is no such record.
int32_t RunMenuFilter(int16_t position, int16_t listIndex);

// Copies through the first hidden read format (list code 4) of fileType:
// the last chosen file, renamed to the copy name (entry 11 of list 27 with
// "copy", cut to 32 characters). 'PARM' when there is no such format.
int32_t CopyWithPlugIn(uint32_t fileType);
