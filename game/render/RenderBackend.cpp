/*
 * Keeps the installed backend in a file-scope pointer that falls back to a static backend that
 * draws nothing whenever null is installed.
 */
#include "game/render/RenderBackend.h"

namespace {
RenderBackend g_nullBackend;
RenderBackend* g_backend = &g_nullBackend;
}  // namespace

RenderBackend& RenderBackend::current() { return *g_backend; }

void RenderBackend::install(RenderBackend* backend) { g_backend = backend != nullptr ? backend : &g_nullBackend; }
