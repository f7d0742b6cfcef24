/*
 * Implements memory-backed Direct3D 10 and 11 devices. Both APIs' textures hold a Store, which
 * validates the creation description, owns the padded pixel rows and enforces the map and copy
 * rules. The device, context and texture methods mostly translate each API's structs into Store
 * calls. The createTexture and createView templates serve both APIs, and View is the
 * shader-resource view for either. A Direct3D 11 device owns one immediate context, which does the
 * mapping and copying that Direct3D 10 puts on its textures and device.
 */
#include "platform/direct3d/MemoryDevices.h"

#include <cstring>
#include <vector>

#include "platform/direct3d/ComObject.h"

namespace {

using direct3d::answer;
using direct3d::RefCount;

// Bytes per pixel of the formats these devices know, 0 for the rest.
UINT bytesPerPixel(DXGI_FORMAT f) {
  switch (f) {
    case DXGI_FORMAT_B5G6R5_UNORM:
      return 2;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
      return 4;
    default:
      // A result of 0 marks the format as unknown, and init rejects it.
      return 0;
  }
}

// This is the largest width or height that init accepts. At no more than 4 bytes per pixel, an
// unpadded row stays within 65536 bytes.
constexpr UINT kMaxSide = 16384;
// These values equal the D3D11_USAGE, CPU access and D3D11_MAP constants in D3D11.h. Store keeps
// usage and flags as plain numbers.
constexpr UINT kUsageDefault = 0, kUsageImmutable = 1, kUsageDynamic = 2, kUsageStaging = 3;
constexpr UINT kCpuWrite = 0x10000, kCpuRead = 0x20000;
[[maybe_unused]] constexpr UINT kMapRead = 1, kMapWrite = 2, kMapReadWrite = 3, kMapWriteDiscard = 4, kMapWriteNoOverwrite = 5;

// One texture's description and bytes, shared by both APIs.
struct Store {
  // pitch is the padded row length in bytes, and bytes holds pitch * height of them.
  UINT width = 0, height = 0, usage = 0, bind = 0, cpu = 0, pitch = 0;
  DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
  std::vector<uint8_t> bytes;
  // The flag is set while a map is outstanding. A second map, and any copy involving this store,
  // fails until unmap clears it.
  bool mapped = false;

  // The runtimes' rules for a single-level 2D texture; E_INVALIDARG when broken.
  HRESULT init(UINT w, UINT h, UINT mips, UINT array, DXGI_FORMAT f, DXGI_SAMPLE_DESC sample, UINT use,
               UINT bindFlags, UINT cpuFlags, UINT align, const void* initial, UINT initialPitch) {
    const UINT bpp = bytesPerPixel(f);
    if (!bpp || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || mips != 1 || array != 1 || sample.Count != 1 ||
        sample.Quality != 0)
      return E_INVALIDARG;
    // A dynamic texture needs exactly CPU write access. A staging texture needs some CPU access
    // and no bind flags. Default and immutable textures take no CPU access, and an immutable
    // texture must get initial data.
    if (use == kUsageDynamic && cpuFlags != kCpuWrite) return E_INVALIDARG;
    if (use == kUsageStaging && (bindFlags || !cpuFlags)) return E_INVALIDARG;
    if ((use == kUsageDefault || use == kUsageImmutable) && cpuFlags) return E_INVALIDARG;
    if (use > kUsageStaging || (use == kUsageImmutable && !initial)) return E_INVALIDARG;
    width = w;
    height = h;
    format = f;
    usage = use;
    bind = bindFlags;
    cpu = cpuFlags;
    // Rounds the row length up to a multiple of align. For example, 100 pixels at 4 bytes is 400,
    // and with align 64, (400 + 63) / 64 * 64 = 448. Both devices pass an align of at least 1.
    pitch = (w * bpp + align - 1) / align * align;
    // Padding starts zeroed, and so does the whole texture when no initial data is given.
    bytes.assign(size_t(pitch) * h, 0);
    // Initial rows are read at the caller's pitch and written at this store's pitch. Only w * bpp
    // bytes per row are copied, so the padding stays zero.
    if (initial)
      for (UINT y = 0; y < h; ++y)
        std::memcpy(&bytes[size_t(y) * pitch], static_cast<const uint8_t*>(initial) + size_t(y) * initialPitch,
                    w * bpp);
    return S_OK;
  }

  HRESULT map(UINT subresource, UINT type, void** data, UINT* rowPitch) {
    // Only subresource 0 exists, and only one map may be outstanding at a time.
    if (subresource != 0 || mapped) return E_INVALIDARG;
    const bool reads = type == kMapRead || type == kMapReadWrite;
    // Every type except READ writes, READ_WRITE included.
    const bool writes = type != kMapRead;
    if (type < kMapRead || type > kMapWriteNoOverwrite) return E_INVALIDARG;
    // For example, a staging texture with only CPU read access accepts READ, while WRITE and
    // READ_WRITE fail because it lacks CPU write access.
    if (reads && !(cpu & kCpuRead)) return E_INVALIDARG;
    if (writes && !(cpu & kCpuWrite)) return E_INVALIDARG;
    // A dynamic texture can only have CPU write access, so WRITE, WRITE_DISCARD and
    // WRITE_NO_OVERWRITE are the only maps it accepts.
    if ((type == kMapWriteDiscard || type == kMapWriteNoOverwrite) && usage != kUsageDynamic) return E_INVALIDARG;
    // The fill makes data read back after a discard differ from the previous contents.
    if (type == kMapWriteDiscard) std::fill(bytes.begin(), bytes.end(), uint8_t(0xCD));  // old contents are gone
    mapped = true;
    *data = bytes.data();
    *rowPitch = pitch;
    return S_OK;
  }

  void unmap(UINT subresource) {
    // Other subresources are ignored. Unmapping a store that isn't mapped just leaves mapped
    // false.
    if (subresource == 0) mapped = false;
  }

  // A whole-resource copy: same size and format, neither mapped, the target not immutable.
  static void copy(Store* dst, const Store* src) {
    if (!dst || !src || dst == src || dst->width != src->width || dst->height != src->height ||
        dst->format != src->format || dst->mapped || src->mapped || dst->usage == kUsageImmutable)
      return;  // the runtimes drop an invalid copy without a word
    // Only the pixel bytes of each row are copied, at each store's own pitch, so the destination's
    // padding is untouched.
    const size_t row = size_t(src->width) * bytesPerPixel(src->format);
    for (UINT y = 0; y < src->height; ++y)
      std::memcpy(&dst->bytes[size_t(y) * dst->pitch], &src->bytes[size_t(y) * src->pitch], row);
  }
};

// A shader-resource view of one texture; both APIs' views are this shape.
template <class Iface, class Texture, class Resource, class Desc, const IID& kIid>
class View : public Iface, RefCount {
 public:
  // The view holds a reference to its texture for as long as it lives, and drops it in the
  // destructor.
  View(Texture* texture, const Desc& desc) : texture_(texture), desc_(desc) { texture_->AddRef(); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return answer<Iface>(this, riid, ppv, {IID_IUnknown, kIid});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  // Hands out the texture with an added reference, which the caller must release. A null pointer
  // is ignored.
  void GetResource(Resource** r) override {
    if (!r) return;
    *r = texture_;
    texture_->AddRef();
  }
  void GetDesc(Desc* d) override {
    if (d) *d = desc_;
  }

 private:
  virtual ~View() { texture_->Release(); }
  friend class direct3d::RefCount;
  Texture* texture_;
  Desc desc_;
};

template <class Texture, class Iface, class Desc, class Initial>
HRESULT createTexture(const Desc* d, const Initial* initial, UINT align, Iface** out) {
  if (!d || !out) return E_INVALIDARG;
  *out = nullptr;
  auto* t = new Texture();
  // Validation happens inside the new texture's Store. On failure the texture is released again
  // and *out stays null.
  const HRESULT hr = t->store.init(d->Width, d->Height, d->MipLevels, d->ArraySize, d->Format, d->SampleDesc, d->Usage,
                                   d->BindFlags, d->CPUAccessFlags, align, initial ? initial->pSysMem : nullptr,
                                   initial ? initial->SysMemPitch : 0);
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *out = t;
  return S_OK;
}

// Views cover the whole single-level texture, in its own format; the texture must be bound for shading.
template <class ViewT, class Texture, class Resource, class Desc, class Iface>
HRESULT createView(Resource* resource, const Desc* desc, UINT shaderResourceBind, Iface** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  auto* t = dynamic_cast<Texture*>(resource);
  if (!t || !(t->store.bind & shaderResourceBind)) return E_INVALIDARG;
  using Dimension = decltype(Desc::ViewDimension);
  // This value matches D3D11_SRV_DIMENSION_TEXTURE2D as declared in D3D11.h.
  const Dimension texture2D = Dimension(4);  // the same value in both APIs
  // Without a desc, the view defaults to the texture's format, a 2D dimension, mip 0 and one
  // level.
  Desc v{t->store.format, texture2D, {0, 1}};
  if (desc) {
    // A supplied desc must state exactly those values. Any other format, dimension or mip range
    // gives E_INVALIDARG.
    if (desc->Format != t->store.format || desc->ViewDimension != texture2D || desc->Texture2D.MostDetailedMip != 0 ||
        desc->Texture2D.MipLevels != 1)
      return E_INVALIDARG;
    v = *desc;
  }
  *out = new ViewT(t, v);
  return S_OK;
}

// ---------------------------------------------------------------- Direct3D 10

class Texture10 : public ID3D10Texture2D, RefCount {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return answer<ID3D10Texture2D>(this, riid, ppv, {IID_IUnknown, IID_ID3D10Resource, IID_ID3D10Texture2D});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  // The flags argument is ignored, and the Direct3D 10 map type goes to Store::map as a number.
  HRESULT Map(UINT subresource, D3D10_MAP type, UINT, D3D10_MAPPED_TEXTURE2D* mapped) override {
    if (!mapped) return E_INVALIDARG;
    return store.map(subresource, type, &mapped->pData, &mapped->RowPitch);
  }
  void Unmap(UINT subresource) override { store.unmap(subresource); }
  void GetDesc(D3D10_TEXTURE2D_DESC* d) override {
    // The mip, array, sample and misc fields are reported as the only values init accepts.
    if (d)
      *d = {store.width, store.height, 1, 1, store.format, {1, 0}, D3D10_USAGE(store.usage), store.bind, store.cpu, 0};
  }
  Store store;

 private:
  virtual ~Texture10() = default;
  friend class direct3d::RefCount;
};

using View10 = View<ID3D10ShaderResourceView, Texture10, ID3D10Resource, D3D10_SHADER_RESOURCE_VIEW_DESC,
                    IID_ID3D10ShaderResourceView>;

class Device10 : public ID3D10Device, RefCount {
 public:
  // An alignment of 0 becomes 1, which keeps the pitch rounding in init from dividing by zero and
  // leaves rows unpadded.
  explicit Device10(UINT align) : align_(align ? align : 1) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return answer<ID3D10Device>(this, riid, ppv, {IID_IUnknown, IID_ID3D10Device});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  void CopyResource(ID3D10Resource* dst, ID3D10Resource* src) override {
    // Resources that aren't Texture10 become null stores, which Store::copy ignores.
    auto* d = dynamic_cast<Texture10*>(dst);
    auto* s = dynamic_cast<Texture10*>(src);
    Store::copy(d ? &d->store : nullptr, s ? &s->store : nullptr);
  }
  HRESULT CreateTexture2D(const D3D10_TEXTURE2D_DESC* d, const D3D10_SUBRESOURCE_DATA* initial,
                          ID3D10Texture2D** out) override {
    return createTexture<Texture10>(d, initial, align_, out);
  }
  HRESULT CreateShaderResourceView(ID3D10Resource* resource, const D3D10_SHADER_RESOURCE_VIEW_DESC* desc,
                                   ID3D10ShaderResourceView** out) override {
    return createView<View10, Texture10>(resource, desc, D3D10_BIND_SHADER_RESOURCE, out);
  }

 private:
  virtual ~Device10() = default;
  friend class direct3d::RefCount;
  UINT align_;
};

// ---------------------------------------------------------------- Direct3D 11

class Texture11 : public ID3D11Texture2D, RefCount {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return answer<ID3D11Texture2D>(this, riid, ppv, {IID_IUnknown, IID_ID3D11Resource, IID_ID3D11Texture2D});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  void GetDesc(D3D11_TEXTURE2D_DESC* d) override {
    if (d)
      *d = {store.width, store.height, 1, 1, store.format, {1, 0}, D3D11_USAGE(store.usage), store.bind, store.cpu, 0};
  }
  Store store;

 private:
  virtual ~Texture11() = default;
  friend class direct3d::RefCount;
};

using View11 = View<ID3D11ShaderResourceView, Texture11, ID3D11Resource, D3D11_SHADER_RESOURCE_VIEW_DESC,
                    IID_ID3D11ShaderResourceView>;

class Context11 : public ID3D11DeviceContext, RefCount {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return answer<ID3D11DeviceContext>(this, riid, ppv, {IID_IUnknown, IID_ID3D11DeviceContext});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT,
              D3D11_MAPPED_SUBRESOURCE* mapped) override {
    auto* t = dynamic_cast<Texture11*>(resource);
    if (!t || !mapped) return E_INVALIDARG;
    const HRESULT hr = t->store.map(subresource, type, &mapped->pData, &mapped->RowPitch);
    // DepthPitch reports the size of the whole buffer in bytes.
    if (SUCCEEDED(hr)) mapped->DepthPitch = UINT(t->store.bytes.size());
    return hr;
  }
  void Unmap(ID3D11Resource* resource, UINT subresource) override {
    // Resources that aren't Texture11 are ignored.
    if (auto* t = dynamic_cast<Texture11*>(resource)) t->store.unmap(subresource);
  }
  void CopyResource(ID3D11Resource* dst, ID3D11Resource* src) override {
    auto* d = dynamic_cast<Texture11*>(dst);
    auto* s = dynamic_cast<Texture11*>(src);
    Store::copy(d ? &d->store : nullptr, s ? &s->store : nullptr);
  }

 private:
  virtual ~Context11() = default;
  friend class direct3d::RefCount;
};

class Device11 : public ID3D11Device, RefCount {
 public:
  // The context is created together with the device, and every GetImmediateContext call returns
  // it.
  explicit Device11(UINT align) : align_(align ? align : 1), context_(new Context11()) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return answer<ID3D11Device>(this, riid, ppv, {IID_IUnknown, IID_ID3D11Device});
  }
  ULONG AddRef() override { return addRef(); }
  ULONG Release() override { return release(this); }
  HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* d, const D3D11_SUBRESOURCE_DATA* initial,
                          ID3D11Texture2D** out) override {
    return createTexture<Texture11>(d, initial, align_, out);
  }
  HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                   ID3D11ShaderResourceView** out) override {
    return createView<View11, Texture11>(resource, desc, D3D11_BIND_SHADER_RESOURCE, out);
  }
  // Returns that same context with an added reference.
  void GetImmediateContext(ID3D11DeviceContext** out) override {
    if (!out) return;
    *out = context_;
    context_->AddRef();
  }

 private:
  virtual ~Device11() { context_->Release(); }
  friend class direct3d::RefCount;
  UINT align_;
  Context11* context_;
};

}  // namespace

// Hands out the device as constructed. A pitchAlignment of 0 means unpadded rows.
ID3D10Device* CreateMemoryD3D10Device(UINT pitchAlignment) { return new Device10(pitchAlignment); }

void CreateMemoryD3D11Device(UINT pitchAlignment, ID3D11Device** device, ID3D11DeviceContext** context) {
  auto* d = new Device11(pitchAlignment);
  // The caller takes its own context reference before the device is handed out or released, so the
  // context stays with the caller even when only a context was asked for.
  if (context) d->GetImmediateContext(context);
  if (device)
    *device = d;
  else
    d->Release();
}
