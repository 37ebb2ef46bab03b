// The application's screens by name. Code of the core reaches screens of the
// layers above it (lesson lists and players, quizzes) only through here;
// app/ios, which knows every screen, registers their factories at launch.
#pragma once

#include <functional>

namespace gx {
class Scene;
}

enum class Screen {
    Home,                   // SceanIndex
    LessonList,             // SceanList
    LessonListRemote,       // SceanListRemote: chapter 10 of course 5
    LessonPlayer,           // SceanView: built-in lessons
    DownloadedLessonPlayer, // SwiftUISceanView
    Switch,                 // SceanSwitch: the argument is its mode
    QuizMenu,               // SceanShuaTi
};

class ScreenRegistry {
public:
    // Makes the screen; `argument` is what its creation takes (the mode of
    // the hand-over scene), 0 for the others.
    using Factory = std::function<gx::Scene*(int argument)>;

    // Replaces the factory of the screen (an empty one removes it).
    static void set(Screen screen, Factory factory);
    // A new autoreleased scene; null, with one log line, when the screen has
    // no factory or its factory made nothing.
    static gx::Scene* create(Screen screen, int argument = 0);
    static bool has(Screen screen);
    // Removes every factory.
    static void clear();
};
