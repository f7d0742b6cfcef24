/*
 * Turns the state names and value words of effect files into Direct3D 9 state numbers and 32-bit
 * values. Constant name tables are searched by lookup. renderValue and samplerValue choose a table
 * by state, then fall back to integer parsing, or use float-bit parsing for the bias states. No
 * state is kept between calls.
 */
#include "platform/effect/StateNames.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// One name/value pair; every table is scanned in order and the first match wins.
struct Named {
  const char* name;
  DWORD value;
};

// Render-state names renderState accepts; any name absent here makes it return false.
const Named kRenderStates[] = {
    {"ZEnable", D3DRS_ZENABLE}, {"FillMode", D3DRS_FILLMODE}, {"ZWriteEnable", D3DRS_ZWRITEENABLE},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE}, {"SrcBlend", D3DRS_SRCBLEND}, {"DestBlend", D3DRS_DESTBLEND},
    {"CullMode", D3DRS_CULLMODE}, {"ZFunc", D3DRS_ZFUNC}, {"AlphaRef", D3DRS_ALPHAREF},
    {"AlphaFunc", D3DRS_ALPHAFUNC}, {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE},
    {"StencilEnable", D3DRS_STENCILENABLE}, {"StencilFail", D3DRS_STENCILFAIL}, {"StencilZFail", D3DRS_STENCILZFAIL},
    {"StencilPass", D3DRS_STENCILPASS}, {"StencilFunc", D3DRS_STENCILFUNC}, {"StencilRef", D3DRS_STENCILREF},
    {"StencilMask", D3DRS_STENCILMASK}, {"StencilWriteMask", D3DRS_STENCILWRITEMASK},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE}, {"ColorWriteEnable1", D3DRS_COLORWRITEENABLE1},
    {"ColorWriteEnable2", D3DRS_COLORWRITEENABLE2}, {"ColorWriteEnable3", D3DRS_COLORWRITEENABLE3},
    {"BlendOp", D3DRS_BLENDOP}, {"ScissorTestEnable", D3DRS_SCISSORTESTENABLE},
    {"SlopeScaleDepthBias", D3DRS_SLOPESCALEDEPTHBIAS}, {"DepthBias", D3DRS_DEPTHBIAS},
    {"TwoSidedStencilMode", D3DRS_TWOSIDEDSTENCILMODE}, {"CCW_StencilFail", D3DRS_CCW_STENCILFAIL},
    {"CCW_StencilZFail", D3DRS_CCW_STENCILZFAIL}, {"CCW_StencilPass", D3DRS_CCW_STENCILPASS},
    {"CCW_StencilFunc", D3DRS_CCW_STENCILFUNC}, {"BlendFactor", D3DRS_BLENDFACTOR},
    {"SRGBWriteEnable", D3DRS_SRGBWRITEENABLE}, {"SeparateAlphaBlendEnable", D3DRS_SEPARATEALPHABLENDENABLE},
    {"SrcBlendAlpha", D3DRS_SRCBLENDALPHA}, {"DestBlendAlpha", D3DRS_DESTBLENDALPHA},
    {"BlendOpAlpha", D3DRS_BLENDOPALPHA}, {"Lighting", D3DRS_LIGHTING},
};

const Named kSamplerStates[] = {
    {"AddressU", D3DSAMP_ADDRESSU}, {"AddressV", D3DSAMP_ADDRESSV}, {"AddressW", D3DSAMP_ADDRESSW},
    {"BorderColor", D3DSAMP_BORDERCOLOR}, {"MagFilter", D3DSAMP_MAGFILTER}, {"MinFilter", D3DSAMP_MINFILTER},
    {"MipFilter", D3DSAMP_MIPFILTER}, {"MipMapLodBias", D3DSAMP_MIPMAPLODBIAS},
    {"MaxMipLevel", D3DSAMP_MAXMIPLEVEL}, {"MaxAnisotropy", D3DSAMP_MAXANISOTROPY},
};

// Value tables per kind of state. "ZERO" (also in kStencilOp) and "NONE" (kCull, kFilter) repeat
// with different values, which is harmless because each state searches only its own table.
const Named kBlend[] = {{"ZERO", D3DBLEND_ZERO}, {"ONE", D3DBLEND_ONE}, {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                        {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR}, {"SRCALPHA", D3DBLEND_SRCALPHA},
                        {"INVSRCALPHA", D3DBLEND_INVSRCALPHA}, {"DESTALPHA", D3DBLEND_DESTALPHA},
                        {"INVDESTALPHA", D3DBLEND_INVDESTALPHA}, {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                        {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR}, {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
                        {"BLENDFACTOR", D3DBLEND_BLENDFACTOR}, {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR}};
const Named kCmp[] = {{"NEVER", D3DCMP_NEVER},       {"LESS", D3DCMP_LESS},         {"EQUAL", D3DCMP_EQUAL},
                      {"LESSEQUAL", D3DCMP_LESSEQUAL}, {"GREATER", D3DCMP_GREATER}, {"NOTEQUAL", D3DCMP_NOTEQUAL},
                      {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS}};
const Named kCull[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
const Named kFill[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}};
const Named kBlendOp[] = {{"ADD", D3DBLENDOP_ADD}, {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                          {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT}, {"MIN", D3DBLENDOP_MIN}, {"MAX", D3DBLENDOP_MAX}};
const Named kStencilOp[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                            {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                            {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                            {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR}};
// The fallback for every render state without a table of its own, so "ZEnable = FALSE" yields 0.
const Named kBool[] = {{"TRUE", 1}, {"FALSE", 0}};
const Named kAddress[] = {{"WRAP", D3DTADDRESS_WRAP}, {"MIRROR", D3DTADDRESS_MIRROR}, {"CLAMP", D3DTADDRESS_CLAMP},
                          {"BORDER", D3DTADDRESS_BORDER}, {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}};
const Named kFilter[] = {{"NONE", D3DTEXF_NONE}, {"POINT", D3DTEXF_POINT}, {"LINEAR", D3DTEXF_LINEAR},
                         {"ANISOTROPIC", D3DTEXF_ANISOTROPIC}};
const Named kMask[] = {{"RED", D3DCOLORWRITEENABLE_RED}, {"GREEN", D3DCOLORWRITEENABLE_GREEN},
                       {"BLUE", D3DCOLORWRITEENABLE_BLUE}, {"ALPHA", D3DCOLORWRITEENABLE_ALPHA}};

// strcasecmp makes "srcalpha" match "SRCALPHA"; on a miss *out is left untouched, which lets a
// caller try number next.
template <size_t N>
bool lookup(const Named (&table)[N], const std::string& name, DWORD* out) {
  for (const Named& n : table)
    if (strcasecmp(n.name, name.c_str()) == 0) {
      *out = n.value;
      return true;
    }
  return false;
}

// A state's value as a 32-bit word: 0 to 0xFFFFFFFF, or a negative int written for its
// two's complement (-1 for all bits); anything beyond is refused rather than cut to 32 bits.
bool number(const std::string& text, DWORD* out) {
  // An empty string would parse as 0 with end at the terminator, so it is refused here.
  if (text.empty()) return false;
  char* end = nullptr;
  // Cleared first so a stale ERANGE from an earlier call cannot refuse a good number.
  errno = 0;
  // Base 0 takes decimal, 0x hex and leading-zero octal ("010" is 8).
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // Any trailing text, even a space, refuses. Examples: "-1" is kept as 0xFFFFFFFF, "0xFFFFFFFF"
  // is accepted, "4294967296" is refused.
  if (*end || errno == ERANGE || v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
  *out = DWORD(uint32_t(v));
  return true;
}

// A float state keeps its bits; one that is not finite is refused.
bool floatBits(const std::string& text, DWORD* out) {
  char* end = nullptr;
  // Accepts one trailing 'f' ("0.5f"); "1e40" overflows to infinity and is refused.
  float f = std::strtof(text.c_str(), &end);
  if (text.empty() || (*end && !(end[0] == 'f' && end[1] == 0)) || !std::isfinite(f)) return false;
  // The float's bit pattern is stored unchanged, so the value is carried in the DWORD as a float
  // rather than being converted to an integer.
  std::memcpy(out, &f, 4);
  return true;
}
}  // namespace

bool StateNames::renderState(const std::string& name, DWORD* state) { return lookup(kRenderStates, name, state); }
bool StateNames::samplerState(const std::string& name, DWORD* state) { return lookup(kSamplerStates, name, state); }

// Names are tried before numbers, so "SRCALPHA" and its numeric form are both accepted; a state
// missing from this switch takes the boolean path.
bool StateNames::renderValue(DWORD state, const std::string& text, DWORD* value) {
  switch (state) {
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA: return lookup(kBlend, text, value) || number(text, value);
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
    case D3DRS_CCW_STENCILFUNC: return lookup(kCmp, text, value) || number(text, value);
    case D3DRS_CULLMODE: return lookup(kCull, text, value) || number(text, value);
    case D3DRS_FILLMODE: return lookup(kFill, text, value) || number(text, value);
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA: return lookup(kBlendOp, text, value) || number(text, value);
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS: return lookup(kStencilOp, text, value) || number(text, value);
    case D3DRS_DEPTHBIAS:
    // Only floats here: "1" becomes the bits of 1.0f, not the integer 1.
    case D3DRS_SLOPESCALEDEPTHBIAS: return floatBits(text, value);
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3: {
      // A plain number such as "15" is taken as the whole mask; otherwise the text is split on
      // '|'.
      if (number(text, value)) return true;
      DWORD mask = 0;
      size_t start = 0;
      // Runs once past the last bar: with no bar left, bar becomes size and start moves to size +
      // 1, ending the loop.
      while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos) bar = text.size();
        // Only spaces are trimmed, so "RED | GREEN" gives parts "RED" and "GREEN", ORed together;
        // a tab stays in the part and fails the lookup.
        std::string part = text.substr(start, bar - start);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        while (!part.empty() && part.front() == ' ') part.erase(0, 1);
        DWORD bit = 0;
        // Empty text or a stray bar ("RED|") yields an empty part that fails the lookup and
        // refuses the whole value, leaving *value unchanged.
        if (!lookup(kMask, part, &bit)) return false;
        mask |= bit;
        start = bar + 1;
      }
      *value = mask;
      return true;
    }
    // Boolean words or numbers, such as "AlphaRef = 128" or "StencilMask = 0xFF".
    default: return lookup(kBool, text, value) || number(text, value);
  }
}

// States without a word table, such as BorderColor and MaxAnisotropy, take numbers only;
// MipMapLodBias takes float bits.
bool StateNames::samplerValue(DWORD state, const std::string& text, DWORD* value) {
  switch (state) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW: return lookup(kAddress, text, value) || number(text, value);
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER: return lookup(kFilter, text, value) || number(text, value);
    case D3DSAMP_MIPMAPLODBIAS: return floatBits(text, value);
    default: return number(text, value);
  }
}
