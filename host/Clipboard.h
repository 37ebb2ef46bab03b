// The desktop's clipboard, through the window system of the surfaces (SDL2).
// Headless, the clipboard is the process's own.
#pragma once

#include <string>

namespace host {

// Puts UTF-8 text on the clipboard. False, with the reason in *error, when no
// surface has started the window system or it refused the text. Main thread.
bool setClipboardText(const std::string& text, std::string* error = nullptr);
// The clipboard's text; empty when there is none or no window system.
std::string clipboardText();

}  // namespace host
