/*
 * Holds either an SDL context on a window (window_ and sdlContext_ set) or an EGL surfaceless
 * context (eglDisplay_ and eglContext_ set), and each method branches on which pair is set. The
 * create functions only create the context; the caller must call makeCurrent on its thread before
 * any GL call. The EGL context is bound with no surfaces, so it has no default framebuffer to draw
 * into. swap, setSwapInterval and drawableSize act only when there is a window.
 */
#include "platform/d3d9/GlContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

GlContext* GlContext::createForWindow(void* sdlWindow, std::string* error) {
  SDL_Window* w = static_cast<SDL_Window*>(sdlWindow);
  if (!w) {
    if (error) *error = "no window";
    return nullptr;
  }
  // SDL reads these attributes when the context is created, so they must be set first. A driver
  // that cannot give 4.5 core makes creation fail.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    if (error) *error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  GlContext* c = new GlContext;
  c->window_ = w;
  c->sdlContext_ = ctx;
  return c;
}

GlContext* GlContext::createHeadless(std::string* error) {
  // Every failure reports a fixed text through this lambda and returns null.
  auto fail = [&](const char* what) -> GlContext* {
    if (error) *error = what;
    return nullptr;
  };
  // This is checked as a client extension on EGL_NO_DISPLAY, before any display exists.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    return fail("EGL_MESA_platform_surfaceless is not available");
  EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) return fail("eglGetPlatformDisplayEXT(surfaceless) failed");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) return fail("eglInitialize failed");
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("eglBindAPI(OpenGL) failed");
  const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                          EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // No config is chosen, because nothing will ever be drawn to an EGL surface.
  EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
  if (ctx == EGL_NO_CONTEXT) return fail("eglCreateContext(4.5 core) failed");
  GlContext* c = new GlContext;
  c->eglDisplay_ = dpy;
  c->eglContext_ = ctx;
  return c;
}

// The context is detached from the calling thread before it is deleted, so that thread is not left
// with a deleted context still current.
GlContext::~GlContext() {
  if (sdlContext_) {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdlContext_));
  }
  if (eglContext_) {
    eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(eglDisplay_, eglContext_);
  }
}

bool GlContext::makeCurrent() {
  // SDL returns 0 on success. The EGL branch makes the context current without any surface.
  if (sdlContext_)
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(sdlContext_)) == 0;
  return eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext_) == EGL_TRUE;
}

void GlContext::release() {
  if (sdlContext_)
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
  else
    eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void GlContext::swap() {
  if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// SDL applies the interval to the context current on the calling thread, so call makeCurrent
// first.
void GlContext::setSwapInterval(int interval) {
  if (window_) SDL_GL_SetSwapInterval(interval);
}

void GlContext::drawableSize(int* w, int* h) const {
  int ww = 0, hh = 0;
  // Headless, both sizes stay 0. Either output pointer may be null.
  if (window_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &ww, &hh);
  if (w) *w = ww;
  if (h) *h = hh;
}

void GlContext::releaseThreadStorage() { SDL_TLSCleanup(); }
