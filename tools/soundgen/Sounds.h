// The application's interface sounds, by file name.
#pragma once

#include <string>

#include "tools/soundgen/Synth.h"

namespace soundgen {

// The sound of a file of the package: "click.mp3" (a button), "tap3.mp3"
// (a right tap), "alert.mp3" (a right answer that rings), "button.mp3" (a
// key pressed), "end.wav" (a lesson finished). False for any other name.
bool makeSound(const std::string& name, Buffer& out);

}  // namespace soundgen
