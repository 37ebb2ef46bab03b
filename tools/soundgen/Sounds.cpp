#include "tools/soundgen/Sounds.h"

namespace soundgen {

namespace {

// A button of the interface: a short, bright tick with a little body.
Buffer click()
{
    Buffer b = silence(0.045);
    addTone(b, 0.0, 2300, {{1.0, 1.0, 0.0035}, {1.9, 0.35, 0.002}}, 0.0004);
    addTone(b, 0.0, 190, {{1.0, 0.45, 0.012}}, 0.0008);
    addNoise(b, 0.0, 0.006, 0.5, 0.0015, 9000, 2500, 11);
    finish(b, 0.7, 0.008);
    return b;
}

// A right tap: a soft wooden knock, like a marimba bar struck lightly.
Buffer tap()
{
    Buffer b = silence(0.22);
    addTone(b, 0.0, 740, {{1.0, 1.0, 0.06}, {3.9, 0.28, 0.012}, {9.2, 0.06, 0.004}}, 0.0012);
    addNoise(b, 0.0, 0.01, 0.25, 0.002, 6000, 800, 23);
    finish(b, 0.7, 0.03);
    return b;
}

// A right answer that rings: two bell notes rising a fourth, G5 then C6.
Buffer alert()
{
    Buffer b = silence(0.62);
    const std::vector<Partial> bell = {{1.0, 1.0, 0.22}, {2.76, 0.4, 0.08}, {5.4, 0.18, 0.03}, {0.5, 0.12, 0.3}};
    addTone(b, 0.0, 783.99, bell, 0.002);
    addTone(b, 0.095, 1046.5, bell, 0.002);
    finish(b, 0.7, 0.08);
    return b;
}

// A key pressed on the keyboard: the click of the switch and the thock of
// the key bottoming out, then a quieter release.
Buffer keyPress()
{
    Buffer b = silence(0.11);
    addNoise(b, 0.0, 0.004, 0.8, 0.0012, 12000, 3000, 37);
    addTone(b, 0.001, 160, {{1.0, 0.8, 0.018}, {2.3, 0.3, 0.008}}, 0.0008);
    addNoise(b, 0.006, 0.01, 0.35, 0.003, 3000, 300, 41);
    addNoise(b, 0.07, 0.004, 0.25, 0.0012, 10000, 2500, 43);
    finish(b, 0.65, 0.01);
    return b;
}

// A lesson finished: a bright arpeggio up the C major chord to the octave,
// the last note held over the chord, in a small room.
Buffer lessonEnd()
{
    Buffer b = silence(1.45);
    const std::vector<Partial> mallet = {{1.0, 1.0, 0.35}, {2.0, 0.3, 0.15}, {3.98, 0.12, 0.05}, {0.5, 0.08, 0.4}};
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i)
        addTone(b, i * 0.11, notes[i], mallet, 0.003);
    const std::vector<Partial> held = {{1.0, 0.5, 0.6}, {2.0, 0.12, 0.25}};
    addTone(b, 0.33, 523.25, held, 0.02);
    addTone(b, 0.33, 659.25, held, 0.02);
    addTone(b, 0.33, 783.99, held, 0.02);
    addEcho(b, 0.085, 0.28, 4);
    finish(b, 0.7, 0.15);
    return b;
}

}  // namespace

bool makeSound(const std::string& name, Buffer& out)
{
    if (name == "click.mp3")
        out = click();
    else if (name == "tap3.mp3")
        out = tap();
    else if (name == "alert.mp3")
        out = alert();
    else if (name == "button.mp3")
        out = keyPress();
    else if (name == "end.wav")
        out = lessonEnd();
    else
        return false;
    return true;
}

}  // namespace soundgen
