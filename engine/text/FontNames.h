// Names of files that font files name.
#pragma once

#include <string>

namespace gx {

// Whether a file name taken in the folder of the file that names it stays
// there: not empty, relative, without ".." components.
bool nameStaysInFolder(const std::string& name);

}  // namespace gx
