/*
 * Looks up optional GL entry points and answers whether the engine may use them. Each query first
 * checks the configuration's view of the extension, then loads the pointers and tests those it
 * needs. Callers should ask the query rather than test a pointer, because forceUnavailable changes
 * the answer but leaves the pointers set.
 */
#include "renderer/GLExtensions.h"

#include "foundation/Configuration.h"
#include "host/GLProc.h"

namespace gx {
namespace GLExt {

PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES = nullptr;
PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES = nullptr;
PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;
PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferEXT = nullptr;

namespace {

bool s_loaded = false;
bool s_vaoForcedOff = false;
bool s_mapBufferForcedOff = false;

// The cast type is deduced from the pointer variable, so each entry point gets its own signature.
template <class Function>
void fetch(Function& target, const char* name)
{
    target = reinterpret_cast<Function>(host::getGLProcAddress(name));
}

}  // namespace

void load()
{
    if (s_loaded)
        return;
    // Set before fetching: an entry point not found stays null and is not looked up again.
    s_loaded = true;
    fetch(genVertexArraysOES, "glGenVertexArraysOES");
    fetch(bindVertexArrayOES, "glBindVertexArrayOES");
    fetch(deleteVertexArraysOES, "glDeleteVertexArraysOES");
    fetch(mapBufferOES, "glMapBufferOES");
    fetch(unmapBufferOES, "glUnmapBufferOES");
    fetch(discardFramebufferEXT, "glDiscardFramebufferEXT");
}

bool hasVertexArrayObject()
{
    if (s_vaoForcedOff || !Configuration::getInstance()->supportsVertexArrayObject())
        return false;
    load();
    // A partial set counts as absent, since arrays must be created, bound and deleted.
    return genVertexArraysOES && bindVertexArrayOES && deleteVertexArraysOES;
}

bool hasMapBuffer()
{
    if (s_mapBufferForcedOff || !Configuration::getInstance()->supportsMapBuffer())
        return false;
    load();
    return mapBufferOES && unmapBufferOES;
}

bool hasDiscardFramebuffer()
{
    if (!Configuration::getInstance()->checkForGLExtension("GL_EXT_discard_framebuffer"))
        return false;
    load();
    return discardFramebufferEXT != nullptr;
}

void forceUnavailable(bool vertexArrayObject, bool mapBuffer)
{
    s_vaoForcedOff = vertexArrayObject;
    s_mapBufferForcedOff = mapBuffer;
}

}  // namespace GLExt
}  // namespace gx
