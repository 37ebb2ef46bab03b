// Libraries that only some runs need (downloads, speech) are opened when
// first used rather than with the process, so that a start does not pay for
// mapping and relocating them and everything they bring along.
#pragma once

#include <string>

namespace host {

// Opens the library `soname` (such as "libcurl.so.4") for the rest of the
// process. Null, with `error` naming the library and saying why, when it
// cannot be opened.
void* openLibrary(const char* soname, std::string* error);

// The address of `name` in `library`, or null with `error` naming it.
void* librarySymbol(void* library, const char* soname, const char* name, std::string* error);

// Resolves `name` in `library` into the function pointer `slot`. False, with
// `error` set, when the library lacks it.
template <typename Function>
bool resolveFunction(void* library, const char* soname, const char* name, Function* slot, std::string* error)
{
    void* address = librarySymbol(library, soname, name, error);
    *slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}

}  // namespace host
