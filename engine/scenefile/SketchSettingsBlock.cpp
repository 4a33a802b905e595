/*
 * Reads and writes the scene's illustration settings with the help of keyword tables. Two tables
 * send a keyword to its handler, and a second group ties the keyword to the struct field that
 * takes the number, so a handler reads one number and lets a field table place it. The outer
 * handlers reach the settings through the reader's scene, while the stroke handlers work on the
 * set that ReadStrokeParms picked and passed down as the nested block's object. The writer spells
 * its keywords out itself, so its strings and the tables have to change together.
 */
#include "engine/scenefile/SketchSettingsBlock.h"

#include <cstring>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/NestedBlockReader.h"

namespace {

// The handler chosen here decides how the number is parsed: ReadSketchSwitch takes an integer,
// ReadSketchValue a float. A number keyword that is in no field table has its value read and
// dropped, unless its handler treats it apart as it does coloredLines.
constexpr KeywordRegistration kSketchKeywords[] = {
    {"combineGradient", ReadSketchSwitch}, {"thresholdGradient", ReadSketchSwitch},
    {"combineColor", ReadSketchSwitch},    {"coloredLines", ReadSketchSwitch},
    {"overBlack", ReadSketchSwitch},       {"autoDensity", ReadSketchSwitch},
    {"normalSegCutOff", ReadSketchSwitch}, {"bgStyle", ReadSketchSwitch},
    {"useUVspace", ReadSketchSwitch},      {"autoSpacing", ReadSketchValue},
    {"colorBlend", ReadSketchValue},       {"liteFactor1", ReadSketchValue},
    {"liteFactor2", ReadSketchValue},      {"liteFactor3", ReadSketchValue},
    {"fgStrokeParms", ReadStrokeParms},    {"bgStrokeParms", ReadStrokeParms},
    {"edgeStrokeParms", ReadStrokeParms},
};
// Adding or dropping a keyword stops the build until this count is changed too.
static_assert(std::size(kSketchKeywords) == 17);

// One table serves all three stroke blocks; which set a line changes depends on the object of the
// nested read, not on the keyword.
constexpr KeywordRegistration kStrokeKeywords[] = {
    {"lineLength", ReadStrokeSwitch},       {"density", ReadStrokeValue},
    {"minRadius", ReadStrokeValue},         {"maxRadius", ReadStrokeValue},
    {"lineRandomness", ReadStrokeValue},    {"strokeHeadLength", ReadStrokeValue},
    {"strokeTailLength", ReadStrokeValue},  {"colorRandom", ReadStrokeValue},
    {"crossHatch", ReadStrokeValue},        {"opacity", ReadStrokeValue},
    {"totalNormCutOff", ReadStrokeSwitch},  {"colorSegCutOff", ReadStrokeSwitch},
    {"britenessSegCutOff", ReadStrokeSwitch}, {"britenessLoSegCutOff", ReadStrokeSwitch},
    {"coloredLines", ReadStrokeSwitch},     {"brushStyle", ReadStrokeSwitch},
};
static_assert(std::size(kStrokeKeywords) == 16);

// Pairs a keyword with a pointer to member. The field's type is part of the table's type, so byte,
// integer and float fields need separate tables, and a field listed in the wrong one does not
// compile.
template <class Record, class Field>
struct FieldOf {
    const char* keyword;
    Field Record::*field;
};

constexpr FieldOf<SketchSettings, uint8_t> kSketchBytes[] = {
    {"combineGradient", &SketchSettings::combineGradient}, {"thresholdGradient", &SketchSettings::thresholdGradient},
    {"combineColor", &SketchSettings::combineColor},       {"overBlack", &SketchSettings::overBlack},
    {"autoDensity", &SketchSettings::autoDensity},         {"useUVspace", &SketchSettings::useUVspace},
};
constexpr FieldOf<SketchSettings, int32_t> kSketchIntegers[] = {
    {"normalSegCutOff", &SketchSettings::normalSegCutOff},
    {"bgStyle", &SketchSettings::bgStyle},
};
constexpr FieldOf<SketchSettings, float> kSketchFloats[] = {
    {"autoSpacing", &SketchSettings::autoSpacing}, {"colorBlend", &SketchSettings::colorBlend},
    {"liteFactor1", &SketchSettings::liteFactor1}, {"liteFactor2", &SketchSettings::liteFactor2},
    {"liteFactor3", &SketchSettings::liteFactor3},
};
constexpr FieldOf<StrokeSettings, int32_t> kStrokeIntegers[] = {
    {"lineLength", &StrokeSettings::lineLength},
    {"totalNormCutOff", &StrokeSettings::totalNormCutOff},
    {"colorSegCutOff", &StrokeSettings::colorSegCutOff},
    {"britenessSegCutOff", &StrokeSettings::britenessSegCutOff},
    {"britenessLoSegCutOff", &StrokeSettings::britenessLoSegCutOff},
    {"brushStyle", &StrokeSettings::brushStyle},
};
constexpr FieldOf<StrokeSettings, float> kStrokeFloats[] = {
    {"density", &StrokeSettings::density},
    {"minRadius", &StrokeSettings::minRadius},
    {"maxRadius", &StrokeSettings::maxRadius},
    {"lineRandomness", &StrokeSettings::lineRandomness},
    {"strokeHeadLength", &StrokeSettings::strokeHeadLength},
    {"strokeTailLength", &StrokeSettings::strokeTailLength},
    {"colorRandom", &StrokeSettings::colorRandom},
    {"crossHatch", &StrokeSettings::crossHatch},
    {"opacity", &StrokeSettings::opacity},
};

// Here the field is a whole stroke set. The table serves both to find the set a block names and to
// walk all three sets for the outer coloredLines.
constexpr FieldOf<SketchSettings, StrokeSettings> kStrokeSets[] = {
    {"fgStrokeParms", &SketchSettings::foreground},
    {"bgStrokeParms", &SketchSettings::background},
    {"edgeStrokeParms", &SketchSettings::edge},
};
constexpr char kColoredLines[] = "coloredLines";

// Stores value into the field the keyword names, when one does.
template <class Record, class Field, size_t N>
void StoreByKeyword(Record& record, const FieldOf<Record, Field> (&fields)[N], const char* keyword, Field value) {
    // A keyword that matches nothing leaves the record untouched, which lets ReadSketchSwitch try
    // two tables in turn for the same line.
    for (const auto& f : fields)
        if (IsKeyword(keyword, f.keyword)) record.*f.field = value;
}

// Null means either no scene or a scene without sketch settings; ReadStrokeParms needs its own
// scene check to tell the two apart.
SketchSettings* ReaderSketchSettings(const KeywordReader* reader) {
    Scene* scene = BlockScene(reader);
    return scene ? scene->sketchSettings : nullptr;
}

// The cast is unchecked: currentObject must be a stroke set or null, so the handlers that call
// this belong only in kStrokeKeywords.
StrokeSettings* ReaderStrokeSet(const KeywordReader* reader) {
    return reader ? static_cast<StrokeSettings*>(reader->currentObject) : nullptr;
}

}  // namespace

void* ReadIllustrationParms(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    const NestedBlock mode = GetFileIoState().KeepSceneSettings ? NestedBlock::kSkip : NestedBlock::kRead;
    // No object is passed down, because the outer handlers find the settings through the scene.
    ReadNestedBlock(stream, reader, nullptr, kSketchKeywords, mode);
    return nullptr;
}

void* ReadStrokeParms(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    SketchSettings* sketch = ReaderSketchSettings(reader);
    // Only a missing scene ends the handler here. A scene without sketch settings goes on with a
    // null set: the nested block is still read, and its handlers store nothing.
    if (!BlockScene(reader)) return nullptr;
    StrokeSettings* set = nullptr;
    if (sketch)
        for (const auto& s : kStrokeSets)
            if (IsKeyword(keyword, s.keyword)) set = &(sketch->*s.field);
    ReadNestedBlock(stream, reader, set, kStrokeKeywords, NestedBlock::kRead, reader->name);
    return nullptr;
}

void* ReadSketchValue(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    SketchSettings* sketch = ReaderSketchSettings(reader);
    float value = 0.0f;
    // The settings are tested first, so without them no number is taken from the stream. A failed
    // read returns before the store, so the initial 0 never reaches a field.
    if (!sketch || !stream->ReadFloat(&value)) return nullptr;
    StoreByKeyword(*sketch, kSketchFloats, keyword, value);
    return nullptr;
}

void* ReadSketchSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    SketchSettings* sketch = ReaderSketchSettings(reader);
    int32_t n = 0;
    if (!sketch || !stream->ReadLong(&n)) return nullptr;
    // The outer coloredLines has no field of its own and is copied into all three stroke sets. Its
    // place in the file matters: after the stroke blocks it replaces their own coloredLines
    // values, before them it is only a default they can replace.
    if (IsKeyword(keyword, kColoredLines)) {
        for (const auto& s : kStrokeSets) (sketch->*s.field).coloredLines = LowByteOf(n);
        return nullptr;
    }
    // Both calls are needed because a switch keyword may name a byte or a full integer. It stands
    // in one of the two tables, so only one call stores: for 300, bgStyle becomes 300, while
    // overBlack keeps the low byte, 44.
    StoreByKeyword(*sketch, kSketchBytes, keyword, LowByteOf(n));
    StoreByKeyword(*sketch, kSketchIntegers, keyword, n);
    return nullptr;
}

void* ReadStrokeValue(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    StrokeSettings* set = ReaderStrokeSet(reader);
    float value = 0.0f;
    // The set is null when ReadStrokeParms found no sketch settings; the line then changes
    // nothing.
    if (!set || !stream->ReadFloat(&value)) return nullptr;
    StoreByKeyword(*set, kStrokeFloats, keyword, value);
    return nullptr;
}

void* ReadStrokeSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    StrokeSettings* set = ReaderStrokeSet(reader);
    int32_t n = 0;
    if (!set || !stream->ReadLong(&n)) return nullptr;
    // Handled apart because kStrokeIntegers holds only 32-bit fields and this one takes the low
    // byte. Unlike the outer keyword of the same name, it changes the current set alone.
    if (IsKeyword(keyword, kColoredLines)) {
        set->coloredLines = LowByteOf(n);
        return nullptr;
    }
    StoreByKeyword(*set, kStrokeIntegers, keyword, n);
    return nullptr;
}

namespace {

void WriteStrokeBlock(const char* keyword, const StrokeSettings& p, FileStream* stream) {
    auto value = [](float v) { return static_cast<double>(v); };
    stream->Printf("\t%s\n\t\t{\n", keyword);
    stream->Printf("\t\tlineLength %ld\n", static_cast<long>(p.lineLength));
    stream->Printf("\t\tdensity %f\n", value(p.density));
    stream->Printf("\t\tminRadius %f\n", value(p.minRadius));
    stream->Printf("\t\tmaxRadius %f\n", value(p.maxRadius));
    stream->Printf("\t\tlineRandomness %f\n", value(p.lineRandomness));
    stream->Printf("\t\tstrokeHeadLength %f\n", value(p.strokeHeadLength));
    stream->Printf("\t\tstrokeTailLength %f\n", value(p.strokeTailLength));
    stream->Printf("\t\tcolorRandom %f\n", value(p.colorRandom));
    stream->Printf("\t\tcrossHatch %f\n", value(p.crossHatch));
    stream->Printf("\t\topacity %f\n", value(p.opacity));
    stream->Printf("\t\ttotalNormCutOff %ld\n", static_cast<long>(p.totalNormCutOff));
    stream->Printf("\t\tcolorSegCutOff %ld\n", static_cast<long>(p.colorSegCutOff));
    stream->Printf("\t\tbritenessSegCutOff %ld\n", static_cast<long>(p.britenessSegCutOff));
    stream->Printf("\t\tbritenessLoSegCutOff %ld\n", static_cast<long>(p.britenessLoSegCutOff));
    stream->Printf("\t\tcoloredLines %ld\n", static_cast<long>(p.coloredLines));
    stream->Printf("\t\tbrushStyle %ld\n", static_cast<long>(p.brushStyle));
    stream->Printf("\t\t}\n");
}

}  // namespace

// Null settings produce no block at all, not an empty one. The Printf results can be ignored here
// because WriteBody asks the stream for a kept error before it reports success.
void WriteIllustrationParms(const SketchSettings* settings, FileStream* stream) {
    if (!settings || !stream) return;
    const SketchSettings& s = *settings;
    auto value = [](float v) { return static_cast<double>(v); };
    stream->Printf("\nillustrationParms \n\t{\n");
    stream->Printf("\tcombineGradient %ld\n", static_cast<long>(s.combineGradient));
    stream->Printf("\tthresholdGradient %ld\n", static_cast<long>(s.thresholdGradient));
    stream->Printf("\tcombineColor %ld\n", static_cast<long>(s.combineColor));
    stream->Printf("\toverBlack %ld\n", static_cast<long>(s.overBlack));
    stream->Printf("\tautoDensity %ld\n", static_cast<long>(s.autoDensity));
    stream->Printf("\tnormalSegCutOff %ld\n", static_cast<long>(s.normalSegCutOff));
    stream->Printf("\tbgStyle %ld\n", static_cast<long>(s.bgStyle));
    stream->Printf("\tuseUVspace %ld\n", static_cast<long>(s.useUVspace));
    stream->Printf("\tautoSpacing %f\n", value(s.autoSpacing));
    stream->Printf("\tcolorBlend %f\n", value(s.colorBlend));
    stream->Printf("\tliteFactor1 %f\n", value(s.liteFactor1));
    stream->Printf("\tliteFactor2 %f\n", value(s.liteFactor2));
    stream->Printf("\tliteFactor3 %f\n", value(s.liteFactor3));
    // No coloredLines line is written at the outer level: each stroke block carries its own, so
    // three differing values survive a reload.
    WriteStrokeBlock("fgStrokeParms", s.foreground, stream);
    WriteStrokeBlock("bgStrokeParms", s.background, stream);
    WriteStrokeBlock("edgeStrokeParms", s.edge, stream);
    stream->Printf("\t}\n");
}
