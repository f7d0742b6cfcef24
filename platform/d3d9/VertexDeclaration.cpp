/*
 * Keeps a vertex declaration as a vector of Direct3D elements. It is built either from a caller's
 * list ending in the end marker or from an FVF code. Each usage and usage index maps to the
 * attribute location the shader prelude defines. One helper turns FVF codes into elements and a
 * stride, and both fromFVF and fvfStride use it.
 */
#include "platform/d3d9/VertexDeclaration.h"

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) const {
  if (!count) return D3DERR_INVALIDCALL;
  // n counts the end marker too: three elements need room for four.
  const UINT n = UINT(elements_.size()) + 1;
  // A null out only reports the count needed.
  if (out) {
    if (*count < n) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < elements_.size(); ++i) out[i] = elements_[i];
    out[n - 1] = D3DVERTEXELEMENT9 D3DDECL_END();
  }
  *count = n;
  return D3D_OK;
}

VertexDeclaration* VertexDeclaration::create(const D3DVERTEXELEMENT9* elements) {
  if (!elements) return nullptr;
  VertexDeclaration* d = new VertexDeclaration;
  // The loop stops at the end marker's 0xFF stream. A bad element makes Release delete the partial
  // declaration, since the count starts at 1.
  for (int i = 0; elements[i].Stream != 0xFF; ++i) {
    // Limits: at most 64 elements, streams 0 to 3, a known type, and a usage that has a shader
    // location.
    if (i >= 64 || elements[i].Stream >= 4 || elements[i].Type >= D3DDECLTYPE_UNUSED ||
        attributeLocation(elements[i].Usage, elements[i].UsageIndex) < 0) {
      d->Release();
      return nullptr;
    }
    d->elements_.push_back(elements[i]);
  }
  return d;
}

namespace {
BYTE texcoordType(DWORD fvf, int i) {
  // Each texture set has two format bits from bit 16 up, so set 3 reads bits 22 and 23. A zero
  // field means FLOAT2.
  switch ((fvf >> (i * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return D3DDECLTYPE_FLOAT1;
    case D3DFVF_TEXTUREFORMAT3: return D3DDECLTYPE_FLOAT3;
    case D3DFVF_TEXTUREFORMAT4: return D3DDECLTYPE_FLOAT4;
    default: return D3DDECLTYPE_FLOAT2;
  }
}
WORD typeSize(BYTE t) {
  switch (t) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    // The default covers D3DDECLTYPE_D3DCOLOR, which is four bytes.
    default: return 4;
  }
}
bool buildFVF(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out, UINT& stride) {
  const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                      D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
  // Bits outside the handled fields make the code unsupported.
  if (fvf & ~known) return false;
  WORD off = 0;
  const DWORD pos = fvf & D3DFVF_POSITION_MASK;
  // Elements follow FVF memory order, with offsets summed as they go: XYZ, DIFFUSE and one 2D
  // texture set give offsets 0, 12 and 16 and a stride of 24.
  if (pos == D3DFVF_XYZ) {
    out.push_back({0, off, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0});
    off += 12;
  } else if (pos == D3DFVF_XYZRHW) {
    out.push_back({0, off, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0});
    off += 16;
  } else {
    return false;
  }
  if (fvf & D3DFVF_NORMAL) {
    out.push_back({0, off, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0});
    off += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    out.push_back({0, off, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_PSIZE, 0});
    off += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    out.push_back({0, off, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0});
    off += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    out.push_back({0, off, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1});
    off += 4;
  }
  const int tex = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // The count field can hold up to 15; more than 8 sets is refused.
  if (tex > 8) return false;
  for (int i = 0; i < tex; ++i) {
    const BYTE t = texcoordType(fvf, i);
    out.push_back({0, off, t, 0, D3DDECLUSAGE_TEXCOORD, BYTE(i)});
    off += typeSize(t);
  }
  stride = off;
  return true;
}
}  // namespace

VertexDeclaration* VertexDeclaration::fromFVF(DWORD fvf) {
  std::vector<D3DVERTEXELEMENT9> el;
  UINT stride = 0;
  if (!buildFVF(fvf, el, stride)) return nullptr;
  VertexDeclaration* d = new VertexDeclaration;
  d->elements_ = std::move(el);
  return d;
}

UINT VertexDeclaration::fvfStride(DWORD fvf) {
  std::vector<D3DVERTEXELEMENT9> el;
  UINT stride = 0;
  return buildFVF(fvf, el, stride) ? stride : 0;
}

int VertexDeclaration::attributeLocation(BYTE usage, BYTE index) {
  // Sixteen generic attributes; the shader prelude names them (POSITION0, TEXCOORD3, ...).
  switch (usage) {
    case D3DDECLUSAGE_POSITION: return index == 0 ? 0 : index == 1 ? 1 : -1;
    case D3DDECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? 2 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? 3 : -1;
    case D3DDECLUSAGE_NORMAL: return index == 0 ? 4 : -1;
    case D3DDECLUSAGE_COLOR: return index <= 1 ? 5 + index : -1;
    case D3DDECLUSAGE_TEXCOORD: return index <= 7 ? 7 + index : -1;
    case D3DDECLUSAGE_TANGENT: return index == 0 ? 15 : -1;
    case D3DDECLUSAGE_PSIZE: return -1;
    default: return -1;
  }
}
