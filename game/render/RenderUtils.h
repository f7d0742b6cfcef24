#pragma once
// The shared effect (`mainEffect`) and everything that draws through it: effect
// loading with retry on compile errors, the technique runner, the screen-aligned
// quads of every full-screen pass and the world-matrix setters.
#include "platform/d3dx/d3dx_math.h"
#include "platform/effect/Effect.h"

class IRenderCallback;
class BaseTexture;
class Device;

/// The shared effect; null until the first loadEffectFile.
extern Effect* mainEffect;
/// Derives per-object values in setWorld; set by the render manager during its frame render.
extern IRenderCallback* currentRenderCallback;

/// One vertex of a screen quad or of the icosahedron: position and one texture coordinate (20 bytes).
struct ScreenVertex {
  float x, y, z, u, v;
};

/// Compiles data/shaders/<name>.compfx when it exists and allowCompiled, else data/shaders/<name>.fx.
bool loadEffectFile(const char* name, bool allowCompiled);
/// Replaces mainEffect by the effect at path; on a compile error asks CompileErrorPolicy
/// (retry with a display, exit without); false only when a handler gives up.
bool compileEffect(const char* path);
/// Releases mainEffect.
void releaseEffects();
/// Re-creates the device's back buffers for a presentation mode (0 immediate, 1 one, 2 two)
/// from the configured size and full-screen flag, then reloads the shared effect.
bool recreateDevice(int presentMode);

/// Runs every pass of a technique around drawFn; an unknown name keeps the previous technique.
void runTechnique(const char* techniqueName, void (*drawFn)());
/// Runs a technique with a full-screen quad for a target of width x height pixels as each pass.
void runTechniqueFullScreen(const char* techniqueName, int width, int height);
/// Sets "texture_diffuse", commits and draws it full screen at the configured resolution.
void drawTextureFullScreen(BaseTexture* texture, const char* techniqueName);
/// Full-screen quad at the configured resolution (a runTechnique draw function).
void drawFullScreenPass();
/// Full-screen quad with v = 0 at the top, at the configured resolution.
void drawFullScreenPassTopDown();
/// Draws the quad min..max (normalised device coordinates) shifted by half a pixel of a
/// width x height target (negative: the configured resolution); v = 0 along min.y.
void drawScreenQuad(const D3DXVECTOR2& min, const D3DXVECTOR2& max, float width, float height);
/// The same quad with v = 0 along max.y (the top of the screen).
void drawScreenQuadTopDown(const D3DXVECTOR2& min, const D3DXVECTOR2& max, float width, float height);
/// The four strip vertices drawScreenQuad (topDown false) or drawScreenQuadTopDown draw.
void buildScreenQuad(const D3DXVECTOR2& min, const D3DXVECTOR2& max, float width, float height, bool topDown,
                     ScreenVertex out[4]);

/// Draws four strip vertices (XYZ | TEX1) with the bound effect pass from a vertex buffer that
/// holds them, made on their first draw and kept: the same quad drawn every frame uploads nothing.
/// Up to kScreenQuadBuffers different quads are kept; a new one takes the least recently drawn's buffer.
void drawQuadFromBuffer(Device* device, const ScreenVertex vertices[4]);
constexpr int kScreenQuadBuffers = 32;
/// Releases the quads' buffers (with the graphics context current).
void releaseScreenQuads();

/// Sets "world", tells the current callback, commits.
void setWorld(const D3DXMATRIX& world);
/// Sets "world" and "prev_world", tells the current callback, commits.
void setWorldAndPrevWorld(const D3DXMATRIX& world, const D3DXMATRIX& prevWorld);
