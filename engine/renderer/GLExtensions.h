// The GL extension functions the engine calls: vertex-array objects, buffer
// mapping and framebuffer discard. The GL library does not export them, so
// they are fetched from the driver at run time.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace gx {
namespace GLExt {

// The fetched entry points; null until loaded or where the driver has none.
extern PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES;
extern PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES;
extern PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES;
extern PFNGLMAPBUFFEROESPROC mapBufferOES;
extern PFNGLUNMAPBUFFEROESPROC unmapBufferOES;
extern PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferEXT;

// Fetches the entry points once per process (later calls do nothing).
void load();

// Whether the driver reports the extension (gathered by the configuration)
// and its entry points were found. Where one is false the engine takes the
// path without the extension.
bool hasVertexArrayObject();
bool hasMapBuffer();
bool hasDiscardFramebuffer();

// Makes the engine act as if the driver lacked vertex-array objects or
// buffer mapping, so that the paths without them can be exercised on a
// driver that has them. Both false restores the driver's answer.
void forceUnavailable(bool vertexArrayObject, bool mapBuffer);

}  // namespace GLExt
}  // namespace gx
