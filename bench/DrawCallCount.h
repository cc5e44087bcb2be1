#pragma once
// GL draw calls counted in a benchmark program, by wrapping the driver's
// entry points that the stand-in draws with. Include once, in the main file;
// HookDrawCalls() starts counting into g_drawCalls. Hook only after a
// warm-up has called each entry point once: the first call goes through the
// loader's stub, which calls on through the pointer the hook has replaced.
#include <epoxy/gl.h>

namespace {

// The driver's entry points are global pointers that the first call resolves
// and overwrites: the wrappers put themselves back after each call.
unsigned long long g_drawCalls = 0;
PFNGLDRAWRANGEELEMENTSPROC g_drawRangeElements = nullptr;
PFNGLDRAWARRAYSPROC g_drawArrays = nullptr;
PFNGLDRAWELEMENTSPROC g_drawElements = nullptr;
PFNGLDRAWRANGEELEMENTSBASEVERTEXPROC g_drawRangeElementsBaseVertex = nullptr;

void GLAPIENTRY CountDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                       const void* indices);
void GLAPIENTRY CountDrawArrays(GLenum mode, GLint first, GLsizei count);
void GLAPIENTRY CountDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void GLAPIENTRY CountDrawRangeElementsBaseVertex(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                                 const void* indices, GLint baseVertex);

void HookDrawCalls()
{
    if (epoxy_glDrawRangeElements != &CountDrawRangeElements) {
        g_drawRangeElements = epoxy_glDrawRangeElements;
        epoxy_glDrawRangeElements = &CountDrawRangeElements;
    }
    if (epoxy_glDrawArrays != &CountDrawArrays) {
        g_drawArrays = epoxy_glDrawArrays;
        epoxy_glDrawArrays = &CountDrawArrays;
    }
    if (epoxy_glDrawElements != &CountDrawElements) {
        g_drawElements = epoxy_glDrawElements;
        epoxy_glDrawElements = &CountDrawElements;
    }
    if (epoxy_glDrawRangeElementsBaseVertex != &CountDrawRangeElementsBaseVertex) {
        g_drawRangeElementsBaseVertex = epoxy_glDrawRangeElementsBaseVertex;
        epoxy_glDrawRangeElementsBaseVertex = &CountDrawRangeElementsBaseVertex;
    }
}

void GLAPIENTRY CountDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                       const void* indices)
{
    ++g_drawCalls;
    g_drawRangeElements(mode, start, end, count, type, indices);
    HookDrawCalls();
}

void GLAPIENTRY CountDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    ++g_drawCalls;
    g_drawArrays(mode, first, count);
    HookDrawCalls();
}

void GLAPIENTRY CountDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++g_drawCalls;
    g_drawElements(mode, count, type, indices);
    HookDrawCalls();
}

void GLAPIENTRY CountDrawRangeElementsBaseVertex(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                                 const void* indices, GLint baseVertex)
{
    ++g_drawCalls;
    g_drawRangeElementsBaseVertex(mode, start, end, count, type, indices, baseVertex);
    HookDrawCalls();
}

} // namespace
