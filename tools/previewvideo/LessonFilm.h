// Films one lesson as its preview video: the application's own lesson
// player (built-in or downloaded) plays it in watch mode in the English
// interface, headless, with a manual clock, and its frames are read back and
// encoded.
//
// The film is the lesson as watch mode plays it, cursor, taps and the
// screens changing, told in 6 to 20 seconds so that it loops naturally:
// - where the watch cursor rests before it moves (the time given to read the
//   explanation), the film keeps `restSeconds` and leaves the rest out;
// - a lesson longer than the film may be is played faster, up to
//   `fastestSpeed`; one longer still is cut after the last step that fits;
// - the closing screen stays for `endSeconds`, longer when the film would
//   otherwise be shorter than `shortestSeconds`.
// A first run through the lesson, without reading frames back, measures it;
// the second one films it.
#pragma once

#include <string>

namespace previewvideo {

struct FilmSettings {
    int width = 666;  // about half the phone's 1334 x 750, even for the encoder
    int height = 374;
    int framesPerSecond = 20;
    int bitsPerSecond = 400000;
    float longestSeconds = 20.0f;
    float shortestSeconds = 6.0f;
    float endSeconds = 1.0f;
    float restSeconds = 0.8f;
    float fastestSpeed = 2.5f;
};

struct LessonToFilm {
    int course = 1;
    int chapter = 1;
    int lesson = 1;
    std::string package;     // the application package
    std::string site;        // the content-server site with the lesson's zip
    std::string output;      // the .mp4 file
    std::string workFolder;  // the writable folder, preferences and caches of the run
};

struct FilmReport {
    float seconds = 0;  // of video
    float speed = 1;
    int stepsShown = 0;  // of the lesson's played steps
    int steps = 0;
};

// Films the lesson into its output. Must run once per process (the engine's
// singletons are the film's); false, with the reason, when the lesson cannot
// be played or the video cannot be written.
bool filmLesson(const LessonToFilm& lesson, const FilmSettings& settings, FilmReport* report, std::string* error);

}  // namespace previewvideo
