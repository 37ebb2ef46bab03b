// The art manifest: every sprite sheet, frame and file of the application
// package that the scenes load, in which sizes and languages. The art
// generator draws what it lists, the sound generator writes its sounds, and
// resource-check's "art" check proves a package against it.
//
// The manifest is a text file of statements, one a line ("#" starts a
// comment):
//
//   course C lessons N1 N2 ...   chapter sizes of course C (avatars below)
//   sheet NAME                   starts a sprite sheet; the lines below until
//                                the next sheet or file statement belong to it
//     size CLASS STEM            one size variant: STEM.pv.plist with
//                                STEM.pvr.gxz; CLASS is 1334, 1792, hd or one;
//                                the class lesson is drawn as one and written
//                                as the lessons' frame sheets are: STEM.plist
//                                with the PNG texture STEM.png
//     languages CODE...          language variants: every code but cn puts
//                                itself in front of the stems
//     frames NAME...             frames every variant holds
//     avatars C FIRST..LAST      the frames menu<chapter>_avarta<lesson>.png
//                                of every lesson of course C, chapters FIRST
//                                to LAST, by the course's lesson counts
//   picture NAME                 a PNG file of the package
//   sound NAME FORMAT            a sound file: mp3, or wav16 (16-bit PCM WAV)
//   particles NAME               a particle list (with its texture file)
//
// Names may hold {a..b} (the numbers or letters from a to b) and {x,y,z}
// (each word); several braces multiply.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace artmanifest {

// The application's language codes (kLanguageCodes), in their order.
const std::vector<std::string>& allLanguages();

// The file-name prefix of a language: empty for Chinese, else the code.
std::string languagePrefix(const std::string& language);

struct SheetSize {
    std::string sizeClass;  // "1334", "1792", "hd", "one" or "lesson"
    std::string stem;       // file name without ".pv.plist" / ".pvr.gxz"
};

struct Avatars {
    int course = 0;
    int firstChapter = 0;
    int lastChapter = 0;
};

struct Sheet {
    std::string name;  // the sheet's name in the manifest
    int line = 0;
    std::vector<SheetSize> sizes;
    std::vector<std::string> languages;  // {"cn"} when the sheet has no language variants
    std::vector<std::string> frames;     // expanded, in manifest order, without avatars
    std::vector<Avatars> avatars;
};

enum class FileKind { Picture, Sound, Particles };

struct File {
    FileKind kind = FileKind::Picture;
    std::string name;
    std::string format;  // sounds: "mp3" or "wav16"
    int line = 0;
};

// One file of a sheet: a size in a language.
struct SheetFile {
    const Sheet* sheet = nullptr;
    const SheetSize* size = nullptr;
    std::string language;
    std::string stem;  // language prefix and size stem

    // The frame list and the texture: STEM.pv.plist with STEM.pvr.gxz, or
    // for the lesson class STEM.plist with STEM.png.
    std::string framesFile() const;
    std::string textureFile() const;
};

class Manifest {
public:
    // Lesson counts per course: entry c - 1 is chapter c's.
    std::map<int, std::vector<int>> lessonCounts;
    std::vector<Sheet> sheets;
    std::vector<File> files;

    // Every frame of the sheet: its frames, then its avatars chapter by
    // chapter, lesson by lesson.
    std::vector<std::string> framesOf(const Sheet& sheet) const;
    // Every file of every sheet: by sheet, size, language.
    std::vector<SheetFile> sheetFiles() const;
    const Sheet* findSheet(const std::string& name) const;
};

// The avatar frame of a lesson.
std::string avatarFrame(int chapter, int lesson);

// Expands the braces of a word. False with a message for an unclosed brace,
// an empty choice or a range whose ends are not two numbers or two letters.
bool expandBraces(const std::string& word, std::vector<std::string>& out, std::string* error = nullptr);

// Parses the text of a manifest. False with "line N: message" for an unknown
// statement, a statement in the wrong place, a bad number or range, a sheet
// without sizes, avatars of a course without lesson counts, or a name given
// twice (a sheet, a stem, a frame within a sheet, a file).
bool parse(const std::string& text, Manifest& out, std::string* error = nullptr);
// Reads and parses a manifest file; the message then starts with the path.
bool load(const std::string& path, Manifest& out, std::string* error = nullptr);

}  // namespace artmanifest
