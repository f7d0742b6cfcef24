#pragma once
// The layout of vertex streams (IDirect3DVertexDeclaration9), also built from FVF codes.
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Unknown.h"

class VertexDeclaration : public Unknown {
 public:
  /// Copies the elements (without the end marker); count in/out as in Direct3D.
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) const;
  /// The elements, without the end marker.
  const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }
  /// Creates a declaration from an element list ending with D3DDECL_END; null when invalid.
  static VertexDeclaration* create(const D3DVERTEXELEMENT9* elements);
  /// Creates the declaration equivalent to an FVF code; null for unsupported codes.
  static VertexDeclaration* fromFVF(DWORD fvf);
  /// Bytes per vertex of an FVF code (0 when unsupported).
  static UINT fvfStride(DWORD fvf);
  /// Attribute location in our shaders for a usage and index; -1 when not mapped.
  static int attributeLocation(BYTE usage, BYTE usageIndex);

 private:
  VertexDeclaration() = default;
  std::vector<D3DVERTEXELEMENT9> elements_;
};
