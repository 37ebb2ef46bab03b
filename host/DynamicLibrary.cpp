/*
 * Wraps the dynamic loader so that failures come back as null with a readable message.
 */
#include "host/DynamicLibrary.h"

#include <dlfcn.h>

namespace host {

void* openLibrary(const char* soname, std::string* error)
{
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
    // library's symbols from resolving references in libraries loaded later.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* reason = ::dlerror();
        *error = std::string("cannot load ") + soname + ": " + (reason ? reason : "unknown error");
    }
    return library;
}

void* librarySymbol(void* library, const char* soname, const char* name, std::string* error)
{
    ::dlerror();
    void* address = library ? ::dlsym(library, name) : nullptr;
    if (!address && error)
        *error = std::string(soname) + " lacks " + name;
    return address;
}

}  // namespace host
