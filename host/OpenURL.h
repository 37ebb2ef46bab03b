// Opening a web or mail address in the desktop's handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

// True when the address may be handed to the desktop: its scheme (any case)
// is http or https followed by "//" and a host, or mailto followed by
// something; and every byte is printable ASCII (no spaces, control
// characters or raw non-ASCII bytes: those must be percent-encoded). Any
// other scheme (file, javascript, a custom one) is refused.
bool isOpenableURL(const std::string& url);

// The argument vector the opener program is started with: the program name
// and the address, nothing else.
std::vector<std::string> openURLArguments(const std::string& program, const std::string& url);

// Starts the opener program ("xdg-open", found on PATH) with the address as
// its one argument: directly, never through a shell. Standard input is
// /dev/null; the child is reaped in the background. True when the address is
// openable and the program was started; whether it then succeeds is not
// waited for, but `finished`, when given, hears it once the program has
// ended: true when it exited with status 0. It is called on a thread of its
// own, and only when openURL returned true.
bool openURL(const std::string& url, std::function<void(bool opened)> finished = nullptr);

// The program that openURL starts, looked up on PATH when it has no "/"; an
// empty name restores "xdg-open". Lets tests record the call instead of
// opening a browser.
void setURLOpener(const std::string& program);
std::string getURLOpener();

}  // namespace host
