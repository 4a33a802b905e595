#include "engine/scenefile/MovieInfoReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/FixedField.h"
#include "engine/fileio/FileIoState.h"
#include "engine/port/FileSpec.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SoundTrack.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/win32/Win32AviTesting.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scene/BackgroundMovieSupport.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"
#include "tests/platform/win32/AviBuilder.h"

namespace {

class MovieInfoReaderTest : public SceneFileTest {
protected:
    MovieInfo& Movie() { return *scene_->movieInfo; }
    int32_t ReadMovie(const std::string& body) { return ReadText("{\nmovieInfo\n\t{\n" + body + "\n\t}\n}\n"); }
};

TEST_F(MovieInfoReaderTest, EachKeyword) {
    ASSERT_EQ(ReadMovie("numFrames 60\nendFrame 99\nloopStart 3\nloopEnd 40\ncurrentFrame 12\nframesPerSec 24\n"
                        "outputWidth 800\noutputHeight 600\noutputFramesPerSec 15\noutputStartFrame 2\n"
                        "outputEndFrame 50\nuseCustomFramesPerSec 257\nrenderStyle 2\nres 72.5\n"
                        "movieName  My \"Movie\"  \noutputType 3\nbgMovieOn 1\nantiAlias true\nmotionBlur false\n"
                        "mBlurAmount 0.25\nsoundMute 1\nsoundStartEnd 10 1000\n"),
              0);
    const MovieInfo& m = Movie();
    EXPECT_EQ(m.GetFrameCount(), 60);
    EXPECT_EQ(m.loopStart, 3);
    EXPECT_EQ(m.loopEnd, 40);
    EXPECT_EQ(m.GetCurrentFrame(), 12.0f);
    EXPECT_EQ(m.framesPerSecond, 24);
    EXPECT_EQ(m.outputWidth, 800);
    EXPECT_EQ(m.outputHeight, 600);
    EXPECT_EQ(m.outputFramesPerSecond, 15);
    EXPECT_EQ(m.outputStartFrame, 2);
    EXPECT_EQ(m.outputEndFrame, 50);
    EXPECT_EQ(m.useCustomRate, 1);  // the low byte
    EXPECT_EQ(m.renderStyle, 2);
    EXPECT_EQ(m.resolution, 72.5f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.movieName + 1), m.movieName[0]), "My \"Movie\"");
    EXPECT_EQ(m.outputType, 3);
    EXPECT_EQ(m.bgMovieOn, 1);
    EXPECT_EQ(m.antiAlias, 1);
    EXPECT_EQ(m.motionBlur, 0);
    EXPECT_EQ(m.motionBlurAmount, 0.25f);
    EXPECT_TRUE(sink_.texts.empty());
}

TEST_F(MovieInfoReaderTest, SwitchesReadTheirWordsExactly) {
    struct Case {
        const char* line;
        uint8_t MovieInfo::*field;
        uint8_t value;
    };
    const Case cases[] = {
        {"bgMovieOn 1", &MovieInfo::bgMovieOn, 1},       {"bgMovieOn 2", &MovieInfo::bgMovieOn, 0},
        {"antiAlias true", &MovieInfo::antiAlias, 1},    {"antiAlias True", &MovieInfo::antiAlias, 0},
        {"motionBlur true", &MovieInfo::motionBlur, 1},  {"motionBlur TRUE", &MovieInfo::motionBlur, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Movie().*c.field = 7;
        ASSERT_EQ(ReadMovie(c.line), 0);
        EXPECT_EQ(Movie().*c.field, c.value);
    }
}

TEST_F(MovieInfoReaderTest, KeepSceneSettingsLeavesTheSceneAlone) {
    Movie().SetFrameCount(60, 0, false);
    Movie().SetFramesPerSecond(30);
    GetFileIoState().KeepSceneSettings = 1;
    ASSERT_EQ(ReadMovie("numFrames 30\nframesPerSec 12\nres 9\nbgMovieOn 1\nmovieName other\n"
                        "antiAlias true\nmotionBlur true\nmBlurAmount 0.75"),
              0);
    EXPECT_EQ(Movie().GetFrameCount(), 60);
    EXPECT_EQ(Movie().framesPerSecond, 30);
    EXPECT_EQ(Movie().resolution, 1.0f);
    EXPECT_EQ(Movie().bgMovieOn, 0);
    EXPECT_EQ(Movie().antiAlias, 1);
    EXPECT_EQ(Movie().motionBlur, 1);
    EXPECT_EQ(Movie().motionBlurAmount, 0.75f);
    ASSERT_EQ(ReadMovie("numFrames 90"), 0);
    EXPECT_EQ(Movie().GetFrameCount(), 90);
}

TEST_F(MovieInfoReaderTest, UnreadableArgumentsChangeNothing) {
    Movie().SetFrameCount(20, 0, false);
    ASSERT_EQ(ReadMovie("numFrames many\nloopStart\nres x\noutputWidth 320"), 0);
    EXPECT_EQ(Movie().GetFrameCount(), 20);
    EXPECT_EQ(Movie().resolution, 1.0f);
    EXPECT_EQ(Movie().outputWidth, 320);  // reading went on
}

TEST_F(MovieInfoReaderTest, FlashInfoBlock) {
    ASSERT_EQ(ReadMovie("flashInfo\n{\nnumColors 16\nquantOptions all\nquantFrame 4\noverlapColors false\n"
                        "outerLines false\ninnerLines true\nlineWidth 2.5\nautoPlay false\n}\nres 3"),
              0);
    const FlashInfo& f = Movie().flash;
    EXPECT_EQ(f.numColors, 16);
    EXPECT_EQ(f.quantOptions, 2);
    EXPECT_EQ(f.quantFrame, 4);
    EXPECT_EQ(f.overlapColors, 0);
    EXPECT_EQ(f.outerLines, 0);
    EXPECT_EQ(f.innerLines, 1);
    EXPECT_EQ(f.lineWidth, 2.5f);
    EXPECT_EQ(f.autoPlay, 0);
    EXPECT_EQ(Movie().resolution, 3.0f);
    ASSERT_EQ(ReadMovie("flashInfo { quantOptions one }"), 0);
    EXPECT_EQ(Movie().flash.quantOptions, 1);
    ASSERT_EQ(ReadMovie("flashInfo { quantOptions ALL }"), 0);
    EXPECT_EQ(Movie().flash.quantOptions, 1);
}

TEST_F(MovieInfoReaderTest, MovieAndSoundFilesAreFound) {
    avi_builder::Video video;
    video.frames = {std::string(16, 'x')};
    PutVoriz("Movies/bg.avi", avi_builder::Avi(video));
    PutVoriz("Sounds/voice.wav", "wav");
    PutVoriz("Elsewhere/found.wav", "wav");
    // The track opens the file by its full path (these files are no WAVE
    // files: the tracks play nothing, but they exist).
    ASSERT_EQ(ReadMovie("movieFile Movies\\bg.avi\n0 0\nsoundFile Elsewhere\\found.wav\n0 0"), 0);
    EXPECT_STREQ(Movie().movieFile, "Movies\\bg.avi");
    ASSERT_NE(Movie().soundTrack, nullptr);
    EXPECT_EQ(std::string(Movie().soundTrack->file.winPath), folder_.Win("Voriz\\Elsewhere\\found.wav"));
    EXPECT_TRUE(sink_.texts.empty());

    // Found again in the sound folder, by name and extension.
    CopyToField(GetFileIoState().SoundFolderPath, "Sounds\\");
    ASSERT_EQ(ReadMovie("soundFile C:\\Old Machine\\voice.wav\n0 0"), 0);
    EXPECT_EQ(std::string(Movie().soundTrack->file.winPath), folder_.Win("Voriz\\Sounds\\voice.wav"));

    // Missing files keep what was there and are reported.
    ASSERT_EQ(ReadMovie("movieFile gone.avi\n0 0\nsoundFile gone.wav\n0 0"), 0);
    EXPECT_STREQ(Movie().movieFile, "Movies\\bg.avi");
    EXPECT_EQ(std::string(Movie().soundTrack->file.winPath), folder_.Win("Voriz\\Sounds\\voice.wav"));
    EXPECT_EQ(sink_.texts, (std::vector<std::string>{"m26 " + folder_.Win("Voriz\\gone.avi"),
                                                     "m42 " + folder_.Win("Voriz\\gone.wav")}));

    // A sound folder and name that together overflow the path name nothing.
    sink_.texts.clear();
    std::string longFolder(kSoundFolderPathBytes - 1, 'f');
    CopyToField(GetFileIoState().SoundFolderPath, longFolder.c_str());
    ASSERT_EQ(ReadMovie("soundFile " + std::string(200, 'n') + ".wav\n0 0"), 0);
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m42 " + folder_.Win("Voriz\\" + std::string(200, 'n') + ".wav")});

    // Appending skips the sound keywords; a missing number stops the line.
    sink_.texts.clear();
    GetFileIoState().SceneFileOptions |= kOptionAppend;
    ASSERT_EQ(ReadMovie("soundFile gone.wav\n0 0"), 0);
    GetFileIoState().SceneFileOptions &= ~kOptionAppend;
    ASSERT_EQ(ReadMovie("soundFile gone.wav\n0\nmovieFile gone.avi\nx"), 0);
    EXPECT_TRUE(sink_.texts.empty());
}

// A sound or movie line's path is looked for as every path a scene names
// is: a ':' path converted, a relative one taken in the folder the line
// gives (the Voriz folder). A sound not there is looked for by its name and
// extension in the sound folder. A file found nowhere (a folder of its name
// is no file) is named as it was looked for: the sound by the path its line
// gives, not the one in the sound folder. A movie that is there but does not
// open is said, named the same way: apart, one whose video is not decoded
// here (compressed, as most are) and one that is no movie (no AVI, one cut
// short, one without video).
TEST_F(MovieInfoReaderTest, SoundAndMovieLinesAreLookedForAsEveryPathIs) {
    PutVoriz("Sounds/there.wav", "wav");
    PutVoriz("Sounds/voice.wav", "wav");
    avi_builder::Video video;
    video.frames = {std::string(16, 'x')};
    const std::string avi = avi_builder::Avi(video);
    PutVoriz("Movies/bg.avi", avi);
    PutVoriz("Movies/junk.avi", "not a movie");
    PutVoriz("Movies/cut.avi", avi.substr(0, avi.size() / 2));
    avi_builder::Video rle = video;
    rle.bits = 8;
    rle.compression = 1;  // BI_RLE8
    PutVoriz("Movies/rle.avi", avi_builder::Avi(rle));
    avi_builder::Video soundOnly = video;
    soundOnly.video = false;
    soundOnly.audioFirst = true;
    PutVoriz("Movies/sound.avi", avi_builder::Avi(soundOnly));
    PutVoriz("Movies/mjpeg.avi", MovieFixture("mjpeg.avi"));
    PutVoriz("Movies/pal8.avi", MovieFixture("pal8.avi"));
    CopyToField(GetFileIoState().SoundFolderPath, "Sounds\\");
    struct Case {
        const char* line;
        const char* opened;   // below the Voriz folder, or null
        const char* message;  // "mN path below the Voriz folder", or null
    };
    const Case cases[] = {
        {"soundFile :Sounds:there.wav", "Sounds\\there.wav", nullptr},
        {"soundFile Sounds\\there.wav", "Sounds\\there.wav", nullptr},
        {"soundFile :Elsewhere:voice.wav", "Sounds\\voice.wav", nullptr},
        {"soundFile :Sounds:gone.wav", nullptr, "m42 Sounds\\gone.wav"},
        {"soundFile :Elsewhere:gone.wav", nullptr, "m42 Elsewhere\\gone.wav"},
        {"soundFile Sounds", nullptr, "m42 Sounds"},
        {"movieFile :Movies:bg.avi", "Movies\\bg.avi", nullptr},
        {"movieFile :Movies:gone.avi", nullptr, "m26 Movies\\gone.avi"},
        {"movieFile Movies\\gone.avi", nullptr, "m26 Movies\\gone.avi"},
        {"movieFile Movies", nullptr, "m26 Movies"},
        {"movieFile Movies\\junk.avi", nullptr, "m76 Movies\\junk.avi"},
        {"movieFile :Movies:cut.avi", nullptr, "m76 Movies\\cut.avi"},
        {"movieFile :Movies:sound.avi", nullptr, "m76 Movies\\sound.avi"},
        {"movieFile Movies\\pal8.avi", "Movies\\pal8.avi", nullptr},
        {"movieFile Movies\\mjpeg.avi", nullptr, "m77 Movies\\mjpeg.avi"},
        {"movieFile :Movies:rle.avi", nullptr, "m77 Movies\\rle.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Movie().DeleteSoundTrack();
        Movie().CloseBackgroundMovie();
        Movie().movieFile[0] = '\0';
        sink_.texts.clear();
        const std::string line = c.line;
        const bool sound = line.rfind("soundFile", 0) == 0;
        ASSERT_EQ(ReadMovie(line + "\n0 0"), 0);
        if (c.message) {
            const std::string message = c.message;
            EXPECT_EQ(sink_.texts,
                      std::vector<std::string>{message.substr(0, 4) + folder_.Win("Voriz\\" + message.substr(4))});
            EXPECT_EQ(Movie().soundTrack, nullptr);
            EXPECT_EQ(Movie().movieHandle, nullptr);
            // A movie found keeps its name, though it did not open: a saved
            // scene names no movie that is not open.
            const bool there = message.rfind("m76", 0) == 0 || message.rfind("m77", 0) == 0;
            EXPECT_STREQ(Movie().movieFile, there ? line.c_str() + 10 : "");
            continue;
        }
        EXPECT_TRUE(sink_.texts.empty());
        const std::string opened = folder_.Win("Voriz\\" + std::string(c.opened));
        if (sound) {
            const SoundTrack* track = Movie().soundTrack;
            EXPECT_EQ(track ? std::string(track->file.winPath) : "no track", opened);
        } else {
            // Kept as the line gives it, in the folder it gives.
            EXPECT_NE(Movie().movieHandle, nullptr);
            EXPECT_EQ(std::string(Movie().movieFile), line.substr(std::strlen("movieFile ")));
        }
    }
}

// Written back, a sound line read in its ':' form names the file opened
// (its Windows path), a movie line its name as read; read again, each opens
// the same file.
TEST_F(MovieInfoReaderTest, ColonPathsReadBackAsTheyWereOpened) {
    PutVoriz("Sounds/there.wav", "wav");
    avi_builder::Video video;
    video.frames = {std::string(16, 'x')};
    PutVoriz("Movies/bg.avi", avi_builder::Avi(video));
    ASSERT_EQ(ReadMovie("movieFile :Movies:bg.avi\n0 0\nsoundFile :Sounds:there.wav\n0 0"), 0);
    TextCaptureStream out;
    Movie().WriteMovieInfo(&out);
    const std::string sound = folder_.Win("Voriz\\Sounds\\there.wav");
    EXPECT_NE(out.text.find("\tmovieFile :Movies:bg.avi\n\t\t0 0\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("\tsoundFile " + sound + "\n\t\t0 0\n"), std::string::npos) << out.text;
    Movie().DeleteSoundTrack();
    Movie().CloseBackgroundMovie();
    ASSERT_EQ(ReadText("{" + out.text + "}\n"), 0);
    EXPECT_NE(Movie().movieHandle, nullptr);
    EXPECT_STREQ(Movie().movieFile, ":Movies:bg.avi");
    ASSERT_NE(Movie().soundTrack, nullptr);
    EXPECT_EQ(std::string(Movie().soundTrack->file.winPath), sound);
    EXPECT_TRUE(sink_.texts.empty());
}

// A saved sound line names the file the track opened as the catalogue
// spells it (its folder as on the disk, "." and ".." applied, '\' between
// components), in the current folder (0 0), when a line keeps that path (255
// characters); else it is the line the track was read from. Read back, each
// opens the same file and says nothing.
TEST_F(MovieInfoReaderTest, ASavedSoundLineReadsBackToTheFileOpened) {
    PutVoriz("Sounds/clip.wav", "wav");
    PutVoriz("top.wav", "wav");
    PutVoriz("C/drive.wav", "wav");
    PutVoriz("Sounds/kl\xC3\xA4nge.wav", "wav");
    CopyToField(GetFileIoState().SoundFolderPath, "Sounds\\");
    // Paths of 200 and 255 characters below the Voriz folder.
    const auto padded = [](size_t length) {
        const std::string name = "Sounds\\long\\";
        return name + std::string(length - name.size() - 4, 'n') + ".wav";
    };
    const std::string at200 = padded(200), at255 = padded(255);
    for (const std::string& line : {at200, at255}) {
        std::string host = line;
        std::replace(host.begin(), host.end(), '\\', '/');
        PutVoriz(host, "wav");
    }
    const std::string clip = folder_.Win("Voriz\\Sounds\\clip.wav");
    ASSERT_GT(folder_.Win("Voriz\\" + at255).size(), kSoundLineChars);
    // Lines of 249 to 255 characters to Sounds\clip.wav through count
    // "..\Voriz\" and then ".\" segments up to the length: joined, they
    // pass 255 characters only until "." and ".." are applied.
    const auto dotted = [](size_t length, size_t climbs) {
        std::string line;
        for (size_t i = 0; i < climbs; ++i) line += "..\\Voriz\\";
        const std::string rest = "Sounds\\clip.wav";
        while (line.size() + rest.size() < length) line += ".\\";
        return line + rest;
    };
    const std::string climbs249 = dotted(249, 26), climbs255 = dotted(255, 26), mixed252 = dotted(252, 1),
                      here255 = dotted(255, 0), here249 = dotted(249, 0);
    for (const std::string& line : {climbs249, climbs255, mixed252, here255, here249}) {
        ASSERT_GE(line.size(), 249u);
        ASSERT_LE(line.size(), kSoundLineChars);
        ASSERT_GT(folder_.Win("Voriz\\" + line).size(), kSoundLineChars) << line;
    }
    struct Case {
        std::string line;
        std::string opened;   // the track's path
        std::string written;  // the line written back, and its volume and folder
    };
    const Case cases[] = {
        {"Sounds/clip.wav", clip, clip + "\n\t\t0 0"},
        {"..\\Voriz\\Sounds\\clip.wav", clip, clip + "\n\t\t0 0"},
        {".\\Sounds\\clip.wav", clip, clip + "\n\t\t0 0"},
        {"Sounds\\\\clip.wav", clip, clip + "\n\t\t0 0"},
        {"SOUNDS\\CLIP.WAV", folder_.Win("Voriz\\Sounds\\CLIP.WAV"),
         folder_.Win("Voriz\\Sounds\\CLIP.WAV") + "\n\t\t0 0"},
        {":Sounds:clip.wav", clip, clip + "\n\t\t0 0"},
        {"top.wav", folder_.Win("Voriz\\top.wav"), folder_.Win("Voriz\\top.wav") + "\n\t\t0 0"},
        // A ':' path: the folder C below the Voriz folder, not a drive.
        {"C:drive.wav", folder_.Win("Voriz\\C\\drive.wav"), folder_.Win("Voriz\\C\\drive.wav") + "\n\t\t0 0"},
        {clip, clip, clip + "\n\t\t0 0"},
        {"Sounds\\kl\xC3\xA4nge.wav", folder_.Win("Voriz\\Sounds\\kl\xC3\xA4nge.wav"),
         folder_.Win("Voriz\\Sounds\\kl\xC3\xA4nge.wav") + "\n\t\t0 0"},
        // Not where the line says: the file of its name in the sound folder.
        {"C:\\Old Machine\\clip.wav", clip, clip + "\n\t\t0 0"},
        {at200, folder_.Win("Voriz\\" + at200), folder_.Win("Voriz\\" + at200) + "\n\t\t0 0"},
        // Longer than a line keeps only before "." and ".." are applied.
        {climbs249, clip, clip + "\n\t\t0 0"},
        {climbs255, clip, clip + "\n\t\t0 0"},
        {mixed252, clip, clip + "\n\t\t0 0"},
        {here249, clip, clip + "\n\t\t0 0"},
        {here255, clip, clip + "\n\t\t0 0"},
        // Its full path is longer than a line keeps: the line itself.
        {at255, folder_.Win("Voriz\\" + at255), at255 + "\n\t\t0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Movie().DeleteSoundTrack();
        sink_.texts.clear();
        ASSERT_EQ(ReadMovie("soundFile " + c.line + "\n0 0"), 0);
        ASSERT_NE(Movie().soundTrack, nullptr);
        EXPECT_EQ(std::string(Movie().soundTrack->file.winPath), c.opened);
        TextCaptureStream out;
        Movie().WriteMovieInfo(&out);
        const size_t at = out.text.find("\tsoundFile ");
        ASSERT_NE(at, std::string::npos) << out.text;
        const size_t end = out.text.find("\n\tsoundMute", at);
        ASSERT_NE(end, std::string::npos) << out.text;
        EXPECT_EQ(out.text.substr(at + 11, end - at - 11), c.written);

        Movie().DeleteSoundTrack();
        ASSERT_EQ(ReadText("{" + out.text + "}\n"), 0);
        ASSERT_NE(Movie().soundTrack, nullptr);
        EXPECT_EQ(std::string(Movie().soundTrack->file.winPath), c.opened);
        EXPECT_TRUE(sink_.texts.empty()) << sink_.texts[0];
    }
}

// A sound file whose whole path is longer than the track carries (511
// characters) is said to be and not opened, though the first 511
// characters of its path name another file.
TEST_F(MovieInfoReaderTest, ASoundFileWhosePathIsTooLongIsSaidToBe) {
    const std::string first(200, 'd');
    const std::string second(200, 'e');
    const std::string name = std::string(120, 's') + ".wav";
    const std::string whole = folder_.Win("Voriz\\" + first + "\\" + second + "\\" + name);
    ASSERT_GT(whole.size(), 511u);
    PutVoriz(first + "/" + second + "/" + name, "wav");
    PutVoriz(first + "/" + second + "/" + name.substr(0, name.size() - (whole.size() - 511)), "wav");
    // The two folders below the Voriz folder.
    FileSpec spec;
    ASSERT_TRUE(WalkToFolder({first, second}, &spec));
    ASSERT_EQ(ReadMovie("soundFile " + name + "\n" + std::to_string(spec.volume) + " " +
                        std::to_string(spec.folderId)),
              0);
    EXPECT_EQ(Movie().soundTrack, nullptr);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0].rfind("m72 " + whole.substr(0, 10), 0), 0u) << sink_.texts[0];
    EXPECT_EQ(sink_.texts[0].substr(sink_.texts[0].size() - name.size()), name) << sink_.texts[0];
}

// A sound path no catalogue name holds (more than 255 characters) is refused
// naming it, though the file is there; a file of the same name in the sound
// folder is never opened in its place. That fallback is for a named file
// that is not there. A file found in neither place is said to be missing,
// named as the line names it, taken in the folder the line gives.
TEST_F(MovieInfoReaderTest, ASoundPathLongerThanANameIsRefusedNotLookedForByName) {
    const std::string first(150, 'd');
    enum class Outcome {
        OpensNamed,     // the named file is opened
        OpensSameName,  // the file of its name in the sound folder is opened
        Refused,        // message 72, no track
        Missing,        // message 42 naming the file, no track
    };
    struct Case {
        const char* label;
        size_t length;  // of the path the line gives
        bool named;     // the named file is there
        bool sameName;  // a file of its name is in the sound folder
        const char* soundFolder;
        Outcome outcome;
    };
    const Case cases[] = {
        {"255, alone", 255, true, false, "", Outcome::OpensNamed},
        {"255, same name at the top", 255, true, true, "", Outcome::OpensNamed},
        {"255, same name in Sounds", 255, true, true, "Sounds\\", Outcome::OpensNamed},
        {"255, not there, same name at the top", 255, false, true, "", Outcome::OpensSameName},
        {"255, not there, nor in Sounds", 255, false, false, "Sounds\\", Outcome::Missing},
        {"256, alone", 256, true, false, "", Outcome::Refused},
        {"256, same name at the top", 256, true, true, "", Outcome::Refused},
        {"256, same name in Sounds", 256, true, true, "Sounds\\", Outcome::Refused},
        {"300, alone", 300, true, false, "", Outcome::Refused},
        {"300, same name at the top", 300, true, true, "", Outcome::Refused},
        {"300, not there, same name at the top", 300, false, true, "", Outcome::Refused},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // first\second\soundN.wav, the second folder padded to the length.
        const std::string name = "sound" + std::to_string(row++) + ".wav";
        const std::string second(c.length - first.size() - name.size() - 2, 'e');
        const std::string path = first + "\\" + second + "\\" + name;
        ASSERT_EQ(path.size(), c.length);
        if (c.named) PutVoriz(first + "/" + second + "/" + name, "named");
        const std::string folder = c.soundFolder;
        if (c.sameName) PutVoriz((folder.empty() ? "" : "Sounds/") + name, "same name");
        CopyToField(GetFileIoState().SoundFolderPath, c.soundFolder);
        Movie().DeleteSoundTrack();
        sink_.texts.clear();

        ASSERT_EQ(ReadMovie("soundFile " + path + "\n0 0"), 0);
        if (c.outcome == Outcome::Missing) {
            EXPECT_EQ(Movie().soundTrack, nullptr);
            ASSERT_EQ(sink_.texts.size(), 1u);
            // Shortened in its middle to the message's length, it keeps its
            // head and its name.
            const std::string& text = sink_.texts[0];
            EXPECT_EQ(text.rfind("m42 " + folder_.Win("Voriz\\" + first.substr(0, 10)), 0), 0u) << text;
            EXPECT_TRUE(text.size() > name.size() && text.substr(text.size() - name.size() - 1) == "\\" + name) << text;
            continue;
        }
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(Movie().soundTrack, nullptr);
            ASSERT_EQ(sink_.texts.size(), 1u);
            const std::string& text = sink_.texts[0];
            EXPECT_EQ(text.rfind("m72 " + path.substr(0, 10), 0), 0u) << text;
            EXPECT_TRUE(text.size() > name.size() && text.substr(text.size() - name.size() - 1) == "\\" + name) << text;
            continue;
        }
        ASSERT_NE(Movie().soundTrack, nullptr);
        const std::string opened =
            c.outcome == Outcome::OpensSameName ? folder_.Win("Voriz\\" + folder + name) : folder_.Win("Voriz\\" + path);
        EXPECT_EQ(std::string(Movie().soundTrack->file.winPath), opened);
        EXPECT_TRUE(sink_.texts.empty());
    }
}

TEST_F(MovieInfoReaderTest, SoundTrackFromASceneFile) {
    // tone8.wav (tests/data/sound/make-sounds.sh): 10,000 8-bit samples at
    // 3,000 Hz. At 30 frames per second that is 10,000 x 30 / 3,000 = 100
    // frames. The read opens the track (start 0, end min(min(100, 100) - 1,
    // 0 + 100 - 1) = 99), mutes it, then starts it at frame 10 and ends it at
    // min(1000, 10 + 100 - 1) = 109.
    std::ifstream in(std::string(VORIZ_TEST_DATA) + "/sound/tone8.wav", std::ios::binary);
    PutVoriz("Sounds/tone8.wav", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_EQ(ReadMovie("numFrames 100\nframesPerSec 30\nsoundFile Sounds\\tone8.wav\n0 0\nsoundMute 1\n"
                        "soundStartEnd 10 1000"),
              0);
    SoundTrack* track = Movie().soundTrack;
    ASSERT_NE(track, nullptr);
    EXPECT_NE(static_cast<MciSoundTrack*>(track)->deviceId, 0u);
    EXPECT_EQ(track->totalSamples, 10000);
    EXPECT_EQ(track->sampleRate, 3000.0f);
    EXPECT_EQ(track->framesPerSecond, 30);
    EXPECT_EQ(track->lengthInFrames, 100);
    EXPECT_EQ(track->mute, 1);
    EXPECT_EQ(track->StartFrame(), 10);
    EXPECT_EQ(track->startFrameOffset, 10);
    EXPECT_EQ(track->EndFrame(), 109);
    EXPECT_EQ(track->PlayFrame(20, 0.0f), 0);  // muted
    track->mute = 0;
    EXPECT_EQ(track->PlayFrame(20, 0.0f), 20);
    EXPECT_EQ(track->PlayFrame(110, 0.0f), 0);
    // Frames 10 and 11 of the movie are the sound's first 200 samples.
    EXPECT_EQ(track->LoadSamples(0, 1), 200);

    // Kept scene settings and appending leave the track as it is; so does a
    // line without its numbers.
    GetFileIoState().KeepSceneSettings = 1;
    ASSERT_EQ(ReadMovie("soundMute 0\nsoundStartEnd 2 20"), 0);
    GetFileIoState().KeepSceneSettings = 0;
    GetFileIoState().SceneFileOptions |= kOptionAppend;
    ASSERT_EQ(ReadMovie("soundStartEnd 2 20"), 0);
    GetFileIoState().SceneFileOptions &= ~kOptionAppend;
    ASSERT_EQ(ReadMovie("soundMute\nsoundStartEnd 3"), 0);
    EXPECT_EQ(Movie().soundTrack, track);
    EXPECT_EQ(track->mute, 0);
    EXPECT_EQ(track->StartFrame(), 10);
    EXPECT_EQ(track->EndFrame(), 109);
    // An end before the track's last frame stays; hostile numbers do not
    // overflow: min(2^31 - 1, -2^31 + 100 - 1).
    ASSERT_EQ(ReadMovie("soundMute 0\nsoundStartEnd 2 20"), 0);
    EXPECT_EQ(track->StartFrame(), 2);
    EXPECT_EQ(track->EndFrame(), 20);
    ASSERT_EQ(ReadMovie("soundStartEnd -2147483648 2147483647"), 0);
    EXPECT_EQ(track->EndFrame(), -2147483648 + 99);
}

TEST_F(MovieInfoReaderTest, SceneFileWithABackgroundMovieOpensIt) {
    // bg.avi, written by the tests' AVI builder: 2 x 2 pixels, 24 bits,
    // 3 frames at dwRate 25 / dwScale 2 = 12.5 frames a second. Frame 0 is
    // red over green, frame 1 blue over white, frame 2 black.
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    avi_builder::Video video;
    video.rate = 25;
    video.scale = 2;
    video.frames = {Frame24(red, red, green, green), Frame24(blue, blue, white, white), Frame24(0, 0, 0, 0)};
    PutVoriz("Movies/bg.avi", avi_builder::Avi(video));
    ASSERT_EQ(ReadMovie("numFrames 30\ncurrentFrame 2\nframesPerSec 15\nmovieFile Movies\\bg.avi\n0 0\n"
                        "bgMovieOn 1"),
              0);
    MovieInfo& m = Movie();
    ASSERT_NE(m.movieHandle, nullptr);
    EXPECT_STREQ(m.movieFile, "Movies\\bg.avi");
    EXPECT_EQ(m.bgMovieOn, 1);
    EXPECT_EQ(m.movieRate, 12);        // 12.5 truncated
    EXPECT_EQ(m.movieFrameLimit, 37);  // 3 frames x 12.5 = 37.5, truncated
    EXPECT_EQ((std::vector<int16_t>{m.movieRect.v[0], m.movieRect.v[1], m.movieRect.v[2], m.movieRect.v[3]}),
              (std::vector<int16_t>{0, 0, 2, 2}));
    EXPECT_EQ(m.movieStartFrame, 0);
    EXPECT_EQ(Win32AviOpenFiles(), 1u);
    EXPECT_TRUE(sink_.texts.empty());

    // Written back: the open movie's name as read, then its volume and
    // folder as 0 0 (the current ones), before the switch. Read again, the
    // block opens the same file in place of the first.
    TextCaptureStream out;
    m.WriteMovieInfo(&out);
    EXPECT_NE(out.text.find("\tmovieName \n\tmovieFile Movies\\bg.avi\n\t\t0 0\n\tbgMovieOn 1\n"),
              std::string::npos)
        << out.text;
    ASSERT_EQ(ReadText("{" + out.text + "}\n"), 0);
    ASSERT_NE(m.movieHandle, nullptr);
    EXPECT_STREQ(m.movieFile, "Movies\\bg.avi");
    EXPECT_EQ(m.movieFrameLimit, 37);
    EXPECT_EQ(Win32AviOpenFiles(), 1u);
    EXPECT_TRUE(sink_.texts.empty());

    // Scene frame 2 at 15 frames a second is 2 / 15 s; at the movie rate of
    // 12 that is movie frame 2 / 15 x 12 = 1.6 -> 1. The square movie fills
    // the square 4 x 4 surface: each pixel of frame 1 becomes 2 x 2.
    MovieSurface surface;
    ToolboxSetPortPixelMap(&surface.map);
    m.RenderBackgroundMovie(ShortRect{{0, 0, 4, 4}});
    EXPECT_EQ(m.lastMovieFrame, 1);
    EXPECT_EQ(surface.Pixels(), (std::vector<uint32_t>{blue, blue, blue, blue, blue, blue, blue, blue, white, white,
                                                       white, white, white, white, white, white}));
    ToolboxSetPortPixelMap(nullptr);

    // A block without a movieFile line leaves the movie; another one
    // replaces it, the first file closed.
    ASSERT_EQ(ReadMovie("numFrames 40"), 0);
    EXPECT_NE(m.movieHandle, nullptr);
    video.frames.pop_back();
    PutVoriz("Movies/other.avi", avi_builder::Avi(video));
    ASSERT_EQ(ReadMovie("movieFile Movies\\other.avi\n0 0"), 0);
    EXPECT_STREQ(m.movieFile, "Movies\\other.avi");
    EXPECT_EQ(m.movieFrameLimit, 25);  // 2 x 12.5
    EXPECT_EQ(Win32AviOpenFiles(), 1u);
    EXPECT_EQ(m.bgMovieOn, 1);
}

TEST_F(MovieInfoReaderTest, MovieFileNamesKeepUpTo255Characters) {
    // A name longer than the 130 characters the settings once held is kept
    // whole, so that the name written back is the one opened.
    const std::string name = "Movies\\" + std::string(193, 'm') + ".avi";  // 204 characters
    avi_builder::Video video;
    video.frames = {std::string(16, 'x')};
    PutVoriz("Movies/" + std::string(193, 'm') + ".avi", avi_builder::Avi(video));
    ASSERT_EQ(ReadMovie("movieFile " + name + "\n0 0"), 0);
    EXPECT_EQ(std::string(Movie().movieFile), name);
    EXPECT_NE(Movie().movieHandle, nullptr);

    // A name of more than 255 characters is refused whole and said to be:
    // the line changes nothing and the open movie stays.
    sink_.texts.clear();
    ASSERT_EQ(ReadMovie("movieFile " + std::string(300, 'q') + ".avi\n0 0"), 0);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0].rfind("m72 qqq", 0), 0u);
    EXPECT_EQ(sink_.texts[0].substr(sink_.texts[0].size() - 7), "qqq.avi");
    EXPECT_EQ(std::string(Movie().movieFile), name);
    EXPECT_NE(Movie().movieHandle, nullptr);

    // A name the line holds whose path in its folder passes the 259
    // characters the movie is opened by: refused and said to be, though the
    // file is there; the open movie stays.
    const std::string deep = "Movies\\" + std::string(243, 'd') + ".avi";  // 254 characters
    ASSERT_GT(folder_.Win("Voriz\\" + deep).size(), 259u);
    PutVoriz("Movies/" + std::string(243, 'd') + ".avi", avi_builder::Avi(video));
    sink_.texts.clear();
    ASSERT_EQ(ReadMovie("movieFile " + deep + "\n0 0"), 0);
    ASSERT_EQ(sink_.texts.size(), 1u);
    EXPECT_EQ(sink_.texts[0].rfind("m72 Movies\\ddd", 0), 0u) << sink_.texts[0];
    EXPECT_EQ(sink_.texts[0].substr(sink_.texts[0].size() - 7), "ddd.avi");
    EXPECT_EQ(std::string(Movie().movieFile), name);
    EXPECT_NE(Movie().movieHandle, nullptr);
}

}  // namespace
