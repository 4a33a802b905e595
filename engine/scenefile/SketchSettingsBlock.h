// Reader of the "illustrationParms" block: the scene's sketch settings and
// the three stroke sets in the nested "fgStrokeParms", "bgStrokeParms" and
// "edgeStrokeParms" blocks. While KeepSceneSettings is set the block is
// passed over whole. A value that cannot be read leaves its field as it was;
// integers of byte fields keep their low byte.
#pragma once

class FileStream;
class KeywordReader;
struct SketchSettings;

// Handler of "illustrationParms"; returns null.
void* ReadIllustrationParms(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                            void* cached);
// Handler of the three stroke blocks; without a scene the block is left to
// the enclosing reader, which skips it. Returns null.
void* ReadStrokeParms(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
// The number and integer keywords of the block and of the stroke blocks.
void* ReadSketchValue(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadSketchSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadStrokeValue(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadStrokeSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);

// The "illustrationParms" block with its three stroke blocks; floats with
// six decimals. Nothing for null; writes are not checked.
void WriteIllustrationParms(const SketchSettings* settings, FileStream* stream);
