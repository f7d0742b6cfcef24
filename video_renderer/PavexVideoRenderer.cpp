/*
 * Implements the renderer filter. Media-type negotiation records the video's format code, size and
 * pacing interval, and the streaming thread keeps a reference to the newest sample. The host's
 * calls bind a Direct3D 9, 10 or 11 device, build a pair of textures on it and copy the held
 * sample across. api_ picks which of the three object sets is live, and the flags deviceBound_,
 * deviceLost_, texturesCreated_ and samplePending_ gate each step of UpdateTexture. Textures are
 * made once both a size and a device are known, by whichever of SetMediaType and SetDevice runs
 * second.
 */
#include "video_renderer/PavexVideoRenderer.h"

#include <algorithm>
#include <cstring>

#include "platform/com/Module.h"
#include "video_renderer/PavexModule.h"

namespace {

// Larger videos are refused: the textures would exceed what the devices make.
constexpr int kMaxSide = 16384;

// What readFormat extracts. formatCode uses the filter's codes 1, 2 and 4, and the size and
// interval mean something only when hasSize is true.
struct VideoFormat {
  int formatCode = 0;
  bool hasSize = false;  // false for format blocks other than the two video headers
  int width = 0, height = 0;
  uint32_t frameInterval = 0;
};

// Reads what the filter needs from a media type; VFW_E_TYPE_NOT_ACCEPTED for a
// type it cannot show (also for a format block shorter than its header, or a size
// no texture can have).
HRESULT readFormat(const AM_MEDIA_TYPE* mt, VideoFormat* out) {
  if (!mt) return E_POINTER;
  if (mt->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  if (mt->subtype == MEDIASUBTYPE_ARGB32)
    out->formatCode = 1;
  else if (mt->subtype == MEDIASUBTYPE_RGB32)
    out->formatCode = 2;
  else if (mt->subtype == MEDIASUBTYPE_RGB565)
    out->formatCode = 4;
  else
    return VFW_E_TYPE_NOT_ACCEPTED;
  BITMAPINFOHEADER bmi{};
  REFERENCE_TIME avgTimePerFrame = 0;
  if (mt->formattype == FORMAT_VideoInfo) {
    VIDEOINFOHEADER vih;
    // The length check comes before the copy, so memcpy never reads past cbFormat.
    if (!mt->pbFormat || mt->cbFormat < sizeof vih) return VFW_E_TYPE_NOT_ACCEPTED;
    std::memcpy(&vih, mt->pbFormat, sizeof vih);
    bmi = vih.bmiHeader;
    avgTimePerFrame = vih.AvgTimePerFrame;
  } else if (mt->formattype == FORMAT_VideoInfo2) {
    VIDEOINFOHEADER2 vih;
    if (!mt->pbFormat || mt->cbFormat < sizeof vih) return VFW_E_TYPE_NOT_ACCEPTED;
    std::memcpy(&vih, mt->pbFormat, sizeof vih);
    bmi = vih.bmiHeader;
    avgTimePerFrame = vih.AvgTimePerFrame;
  } else {
    // Any other format type is accepted without a size; SetMediaType then keeps the size and
    // interval of the previous type.
    return S_OK;
  }
  // A negative height marks rows stored top first; the size is its magnitude and the
  // rows are copied in the order they come.
  if (bmi.biWidth <= 0 || bmi.biWidth > kMaxSide || bmi.biHeight == 0 || bmi.biHeight > kMaxSide ||
      bmi.biHeight < -kMaxSide)
    return VFW_E_TYPE_NOT_ACCEPTED;
  out->hasSize = true;
  out->width = bmi.biWidth;
  // Example: a biHeight of -480 (rows top first) gives a height of 480, the same as a bottom-up
  // 480.
  out->height = bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight;
  // Kept as the filter has always paced: divided by 1,000,000 (see PavexVR.h), low 32 bits.
  out->frameInterval = static_cast<uint32_t>(static_cast<uint64_t>(avgTimePerFrame / 1000000));
  // For example, the interval is 0 for an AvgTimePerFrame of 333,333 (30 fps) and 2 for 2,000,000
  // (5 fps).
  return S_OK;
}

// Maps the filter's format codes to Direct3D 9 formats: ARGB32 keeps its alpha, RGB32 becomes
// X8R8G8B8 and RGB565 becomes R5G6B5.
D3DFORMAT d3d9Format(int formatCode) {
  switch (formatCode) {
    case 1:
      return D3DFMT_A8R8G8B8;
    case 2:
      return D3DFMT_X8R8G8B8;
    case 4:
      return D3DFMT_R5G6B5;
    default:
      return D3DFMT_UNKNOWN;
  }
}

// The DXGI counterparts, which have the same in-memory byte order as the Direct3D 9 formats above.
DXGI_FORMAT dxgiFormat(int formatCode) {
  switch (formatCode) {
    case 1:
      return DXGI_FORMAT_B8G8R8A8_UNORM;
    case 2:
      return DXGI_FORMAT_B8G8R8X8_UNORM;
    case 4:
      return DXGI_FORMAT_B5G6R5_UNORM;
    default:
      return DXGI_FORMAT_UNKNOWN;
  }
}

// RGB565 takes two bytes per pixel; the two 32-bit formats take four.
UINT bytesPerPixel(int formatCode) { return formatCode == 4 ? 2 : 4; }

// The smallest power of two not below v (1 for 0 and 1).
UINT nextPowerOfTwo(UINT v) {
  // Sizes are at most kMaxSide (16384), itself a power of two, so the loop stops by then. Example:
  // 640 gives 1024 and 480 gives 512.
  UINT p = 1;
  while (p < v) p <<= 1;
  return p;
}

}  // namespace

// Textures are released before the device that made them.
void CPavexVideoRenderer::D3D9DeviceObjects::releaseAll() {
  SafeRelease(&dynamicTexture);
  SafeRelease(&renderTarget);
  SafeRelease(&device);
}

void CPavexVideoRenderer::D3D10DeviceObjects::releaseAll() {
  SafeRelease(&dynamicTexture);
  SafeRelease(&defaultTexture);
  SafeRelease(&view);
  SafeRelease(&device);
}

// The context is released before the device, the reverse of the order in which SetDevice took
// them.
void CPavexVideoRenderer::D3D11DeviceObjects::releaseAll() {
  SafeRelease(&dynamicTexture);
  SafeRelease(&defaultTexture);
  SafeRelease(&view);
  SafeRelease(&context);
  SafeRelease(&device);
}

// Records the counter frequency and a starting time, so the first UpdateTexture measures its
// elapsed time from construction. Each live filter adds one to ModuleObjectCount.
CPavexVideoRenderer::CPavexVideoRenderer(HRESULT* phr)
    : CBaseRenderer(CLSID_PavexVideoRenderer, "PavexVideoRenderer", nullptr, phr) {
  LARGE_INTEGER v{};
  QueryPerformanceFrequency(&v);
  counterFrequency_ = v.QuadPart;
  QueryPerformanceCounter(&v);
  lastCopyTime_ = v.QuadPart;
  ++ModuleObjectCount;
}

// All three sets are released whatever api_ is; SetDevice empties every set before filling one, so
// at most one set holds objects.
CPavexVideoRenderer::~CPavexVideoRenderer() {
  d3d9_.releaseAll();
  d3d10_.releaseAll();
  d3d11_.releaseAll();
  SafeRelease(&heldSample_);
  --ModuleObjectCount;
}

HRESULT CPavexVideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (IsBadWritePtr(ppv, sizeof(void*))) return E_POINTER;
  *ppv = nullptr;
  // Each face is a different base subobject, so the static_cast yields that face's own pointer.
  // Any other identifier, IUnknown and the filter interfaces included, goes to CBaseRenderer.
  if (riid == IID_IPavexVideoRenderer9)
    *ppv = static_cast<IPavexVideoRenderer9*>(this);
  else if (riid == IID_IPavexVideoRenderer10)
    *ppv = static_cast<IPavexVideoRenderer10*>(this);
  else if (riid == IID_IPavexVideoRenderer11)
    *ppv = static_cast<IPavexVideoRenderer11*>(this);
  else
    return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
  // One reference per successful request, shared by every face through the filter's single count.
  AddRef();
  return S_OK;
}

// ---------------------------------------------------------------- stream side

HRESULT CPavexVideoRenderer::CheckMediaType(const CMediaType* mt) {
  // Only a question: types offered or asked about during negotiation change nothing
  // (SetMediaType records the one the connection settles on).
  VideoFormat f;
  return readFormat(mt, &f);
}

HRESULT CPavexVideoRenderer::SetMediaType(const CMediaType* mt) {
  VideoFormat f;
  // The type is parsed before the lock is taken, and a refused type changes nothing.
  const HRESULT hr = readFormat(mt, &f);
  if (FAILED(hr)) return hr;
  CAutoLock lock(&m_RendererLock);
  formatCode_ = f.formatCode;
  // Without a size, the previous width, height and interval stay, while the format code still
  // changes.
  if (f.hasSize) {
    width_ = f.width;
    height_ = f.height;
    frameInterval_ = f.frameInterval;
  }
  CreateTextures();  // fails harmlessly while no device is bound
  return S_OK;
}

// Runs on the streaming thread, with both locks held as the header describes. The new sample gains
// a reference before the old one loses its own, so exactly one sample is held; samplePending_
// tells UpdateTexture that there is something new.
HRESULT CPavexVideoRenderer::DoRenderSample(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (sample != heldSample_) {
    sample->AddRef();
    SafeRelease(&heldSample_);
    heldSample_ = sample;
  }
  samplePending_ = 1;
  return S_OK;
}

// ---------------------------------------------------------------- host side

void CPavexVideoRenderer::releaseDeviceObjectsLocked() {
  // Clearing deviceBound_ and texturesCreated_ makes UpdateTexture return E_FAIL until a device is
  // bound and its textures are made again. deviceLost_ is cleared as well, so the next device
  // starts out usable, and the held frame goes with the objects.
  deviceBound_ = 0;
  d3d9_.releaseAll();
  d3d10_.releaseAll();
  d3d11_.releaseAll();
  SafeRelease(&heldSample_);
  texturesCreated_ = 0;
  samplePending_ = 0;
  deviceLost_ = 0;
}

HRESULT CPavexVideoRenderer::ReleaseDeviceObjects() {
  CAutoLock lock(&m_RendererLock);
  releaseDeviceObjectsLocked();
  return S_OK;
}

HRESULT CPavexVideoRenderer::GetVideoRect(RECT* rect) {
  if (!rect) return E_POINTER;
  CAutoLock lock(&m_RendererLock);
  *rect = RECT{0, 0, width_, height_};
  return S_OK;
}

HRESULT CPavexVideoRenderer::SetDevice(IDirect3DDevice9* device) {
  CAutoLock lock(&m_RendererLock);
  // Whatever was bound, under any of the three APIs, is released first, so switching APIs leaves
  // no objects from the old one.
  releaseDeviceObjectsLocked();
  api_ = 1;
  d3d9_.device = device;
  // A null device still clears the old binding and selects Direct3D 9, but leaves deviceBound_ at
  // 0.
  if (!device) return E_POINTER;
  device->AddRef();
  deviceBound_ = 1;
  // width_ is above 0 only after a sized media type, so when the device comes first, the textures
  // wait for the connection.
  if (width_ > 0) CreateTextures();
  return S_OK;
}

HRESULT CPavexVideoRenderer::SetDevice(ID3D10Device* device) {
  CAutoLock lock(&m_RendererLock);
  releaseDeviceObjectsLocked();
  api_ = 2;
  d3d10_.device = device;
  if (!device) return E_POINTER;
  device->AddRef();
  deviceBound_ = 1;
  if (width_ > 0) CreateTextures();
  return S_OK;
}

HRESULT CPavexVideoRenderer::SetDevice(ID3D11Device* device, ID3D11DeviceContext* context) {
  CAutoLock lock(&m_RendererLock);
  releaseDeviceObjectsLocked();
  api_ = 3;
  d3d11_.device = device;
  d3d11_.context = context;
  if (device) device->AddRef();
  if (context) context->AddRef();
  // A reference is taken on each non-null pointer before this check. If either pointer is null,
  // the call fails with deviceBound_ at 0, and the reference taken is dropped at the next release
  // of device objects.
  if (!device || !context) return E_POINTER;
  deviceBound_ = 1;
  if (width_ > 0) CreateTextures();
  return S_OK;
}

// The getters hand out the stored pointer without a reference (see PavexVR.h).
template <class T>
HRESULT CPavexVideoRenderer::handOut(T** out, T* const& stored) {
  // The pointer is read under the renderer lock, so a setter or rebuild already in progress
  // finishes before the value is taken.
  if (IsBadWritePtr(out, sizeof(void*))) return E_POINTER;
  CAutoLock lock(&m_RendererLock);
  *out = stored;
  return S_OK;
}

HRESULT CPavexVideoRenderer::GetDevice(IDirect3DDevice9** out) { return handOut(out, d3d9_.device); }
HRESULT CPavexVideoRenderer::GetTexture(IDirect3DTexture9** out) { return handOut(out, d3d9_.renderTarget); }
HRESULT CPavexVideoRenderer::GetDevice(ID3D10Device** out) { return handOut(out, d3d10_.device); }
HRESULT CPavexVideoRenderer::GetShaderResourceView(ID3D10ShaderResourceView** out) { return handOut(out, d3d10_.view); }
HRESULT CPavexVideoRenderer::GetDevice(ID3D11Device** out) { return handOut(out, d3d11_.device); }
HRESULT CPavexVideoRenderer::GetDeviceContext(ID3D11DeviceContext** out) { return handOut(out, d3d11_.context); }
HRESULT CPavexVideoRenderer::GetShaderResourceView(ID3D11ShaderResourceView** out) { return handOut(out, d3d11_.view); }

HRESULT CPavexVideoRenderer::OnLostDevice() {
  CAutoLock interfaceLock(&m_InterfaceLock);
  CAutoLock rendererLock(&m_RendererLock);
  // Only the Direct3D 9 textures are released and the device stays bound; deviceLost_ makes
  // UpdateTexture and CreateTextures fail until OnResetDevice runs.
  deviceLost_ = 1;
  if (deviceBound_) {
    SafeRelease(&d3d9_.dynamicTexture);
    SafeRelease(&d3d9_.renderTarget);
    texturesCreated_ = 0;
  }
  return S_OK;
}

HRESULT CPavexVideoRenderer::OnResetDevice() {
  CAutoLock lock(&m_RendererLock);
  if (!deviceBound_) return E_FAIL;
  // Called without a prior OnLostDevice, it does nothing and returns S_OK.
  if (!deviceLost_) return S_OK;
  deviceLost_ = 0;
  return CreateTextures();
}

HRESULT CPavexVideoRenderer::CreateTextures() {
  if (!deviceBound_ || deviceLost_) return E_FAIL;
  // Whatever existed goes first: a failed remake must not leave the old (smaller) textures marked as made.
  texturesCreated_ = 0;
  // The builder matching api_ runs; api_ stays 0 until some SetDevice has run.
  switch (api_) {
    case 1:
      return createTextures9();
    case 2:
      return createTextures10();
    case 3:
      return createTextures11();
    default:
      return E_FAIL;
  }
}

// The Direct3D 9 pair: a dynamic texture that the CPU writes and a render target that StretchRect
// fills and the host draws.
HRESULT CPavexVideoRenderer::createTextures9() {
  SafeRelease(&d3d9_.dynamicTexture);
  SafeRelease(&d3d9_.renderTarget);
  UINT w = UINT(width_), h = UINT(height_);
  D3DCAPS9 caps{};
  d3d9_.device->GetDeviceCaps(&caps);
  // Example: 640 by 480 on a device that needs powers of two becomes 1024 by 512, and 1024 by 1024
  // if it also needs square textures; UpdateTexture copies only the video's rectangle.
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
    w = nextPowerOfTwo(w);
    h = nextPowerOfTwo(h);
  }
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
  const D3DFORMAT format = d3d9Format(formatCode_);
  HRESULT hr = d3d9_.device->CreateTexture(w, h, 1, D3DUSAGE_DYNAMIC, format, D3DPOOL_DEFAULT,
                                           &d3d9_.dynamicTexture, nullptr);
  // A failure returns with texturesCreated_ still 0, and whatever was made is released at the next
  // build.
  if (FAILED(hr)) return hr;
  hr = d3d9_.device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &d3d9_.renderTarget,
                                   nullptr);
  if (FAILED(hr)) return hr;
  texturesCreated_ = 1;
  return hr;
}

// Both textures take the video's exact size, as CopyResource needs, since it copies whole
// resources of matching dimensions.
HRESULT CPavexVideoRenderer::createTextures10() {
  SafeRelease(&d3d10_.dynamicTexture);
  SafeRelease(&d3d10_.defaultTexture);
  SafeRelease(&d3d10_.view);
  D3D10_TEXTURE2D_DESC desc{};
  desc.Width = UINT(width_);
  desc.Height = UINT(height_);
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = dxgiFormat(formatCode_);
  desc.SampleDesc = {1, 0};
  desc.Usage = D3D10_USAGE_DYNAMIC;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D10_CPU_ACCESS_WRITE;
  HRESULT hr = d3d10_.device->CreateTexture2D(&desc, nullptr, &d3d10_.dynamicTexture);
  if (FAILED(hr)) return hr;
  // The same description is reused, so the second texture matches the dynamic one in size and
  // format.
  desc.Usage = D3D10_USAGE_DEFAULT;
  desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
  desc.CPUAccessFlags = 0;
  hr = d3d10_.device->CreateTexture2D(&desc, nullptr, &d3d10_.defaultTexture);
  if (FAILED(hr)) return hr;
  // A view of the single mip level (most detailed level 0, one level) in the texture's format.
  D3D10_SHADER_RESOURCE_VIEW_DESC view{desc.Format, D3D10_SRV_DIMENSION_TEXTURE2D, {0, 1}};
  hr = d3d10_.device->CreateShaderResourceView(d3d10_.defaultTexture, &view, &d3d10_.view);
  if (FAILED(hr)) return hr;
  texturesCreated_ = 1;
  return hr;
}

HRESULT CPavexVideoRenderer::createTextures11() {
  SafeRelease(&d3d11_.dynamicTexture);
  SafeRelease(&d3d11_.defaultTexture);
  SafeRelease(&d3d11_.view);
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = UINT(width_);
  desc.Height = UINT(height_);
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = dxgiFormat(formatCode_);
  desc.SampleDesc = {1, 0};
  desc.Usage = D3D11_USAGE_DYNAMIC;
  // Unlike the Direct3D 10 path, the dynamic texture here is also bound as a shader resource, and
  // the second texture keeps that flag.
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  HRESULT hr = d3d11_.device->CreateTexture2D(&desc, nullptr, &d3d11_.dynamicTexture);
  if (FAILED(hr)) return hr;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.CPUAccessFlags = 0;
  hr = d3d11_.device->CreateTexture2D(&desc, nullptr, &d3d11_.defaultTexture);
  if (FAILED(hr)) return hr;
  D3D11_SHADER_RESOURCE_VIEW_DESC view{desc.Format, D3D11_SRV_DIMENSION_TEXTURE2D, {0, 1}};
  hr = d3d11_.device->CreateShaderResourceView(d3d11_.defaultTexture, &view, &d3d11_.view);
  if (FAILED(hr)) return hr;
  texturesCreated_ = 1;
  return hr;
}

// Copies row by row from the tightly packed sample into rows that are pitch bytes apart, stopping
// where the sample's data runs out. Example: 640 ARGB pixels make 2560-byte rows, so the pitch
// must be at least 2560; a 1,000,000-byte sample fills rows 0 to 389 and 1,600 bytes of row 390.
void CPavexVideoRenderer::copyFrame(const BYTE* src, LONG length, BYTE* dst, UINT pitch) const {
  const size_t rowBytes = size_t(width_) * bytesPerPixel(formatCode_);
  // A null buffer, an empty sample or too narrow a pitch leaves the texture as it was.
  if (!src || !dst || length <= 0 || pitch < rowBytes) return;
  const size_t available = size_t(length);
  for (size_t y = 0; y < size_t(height_); ++y) {
    const size_t offset = y * rowBytes;
    if (offset >= available) break;
    std::memcpy(dst + y * pitch, src + offset, std::min(rowBytes, available - offset));
  }
}

HRESULT CPavexVideoRenderer::UpdateTexture() {
  CAutoLock lock(&m_RendererLock);
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole milliseconds since the last passing call, computed as ticks times 1000 over ticks per
  // second. Example: 50,000 ticks at 10,000,000 per second is 5 ms.
  const uint64_t elapsed = counterFrequency_ > 0 ? uint64_t(now.QuadPart - lastCopyTime_) * 1000u /
                                                       uint64_t(counterFrequency_)
                                                 : 0;
  // The pacing drop comes before any device check, so it returns S_OK and discards the frame even
  // with no device bound. lastCopyTime_ does not move here, so the next call still measures from
  // the last passing call.
  if (uint32_t(elapsed) <= frameInterval_) {
    samplePending_ = 0;
    SafeRelease(&heldSample_);
    return S_OK;
  }
  lastCopyTime_ = now.QuadPart;
  // The checks run in this order: a missing or lost device fails, nothing new succeeds quietly,
  // missing textures fail, and a missing held sample succeeds.
  if (!deviceBound_ || deviceLost_) return E_FAIL;
  if (!samplePending_) return S_OK;
  if (!texturesCreated_) return E_FAIL;
  if (!heldSample_) return S_OK;
  BYTE* data = nullptr;
  // Without a data pointer copyFrame does nothing, but the copy on the device below still runs
  // with the dynamic texture's old contents.
  if (FAILED(heldSample_->GetPointer(&data))) data = nullptr;
  const LONG length = heldSample_->GetActualDataLength();
  HRESULT result = S_OK;
  switch (api_) {
    case 1: {
      D3DLOCKED_RECT locked{};
      if (SUCCEEDED(d3d9_.dynamicTexture->LockRect(0, &locked, nullptr, 0))) {
        // A negative pitch becomes 0, which copyFrame refuses.
        copyFrame(data, length, static_cast<BYTE*>(locked.pBits), locked.Pitch > 0 ? UINT(locked.Pitch) : 0);
        d3d9_.dynamicTexture->UnlockRect(0);
      }
      IDirect3DSurface9* from = nullptr;
      IDirect3DSurface9* to = nullptr;
      HRESULT hr = d3d9_.dynamicTexture->GetSurfaceLevel(0, &from);
      if (SUCCEEDED(hr)) hr = d3d9_.renderTarget->GetSurfaceLevel(0, &to);
      if (SUCCEEDED(hr)) {
        // The source rectangle limits StretchRect to the video's area of a texture that may have
        // been rounded up; the whole render target is the destination.
        const RECT source{0, 0, width_, height_};
        hr = d3d9_.device->StretchRect(from, &source, to, nullptr, D3DTEXF_POINT);
      }
      SafeRelease(&from);
      SafeRelease(&to);
      // On failure the sample stays held and pending, so the next passing call tries again.
      if (FAILED(hr)) return hr;
      result = hr;
      break;
    }
    case 2: {
      D3D10_MAPPED_TEXTURE2D mapped{};
      if (SUCCEEDED(d3d10_.dynamicTexture->Map(0, D3D10_MAP_WRITE, 0, &mapped))) {
        copyFrame(data, length, static_cast<BYTE*>(mapped.pData), mapped.RowPitch);
        d3d10_.dynamicTexture->Unmap(0);
      }
      // CopyResource returns nothing, so the Direct3D 10 and 11 paths report S_OK whenever they
      // reach it.
      d3d10_.device->CopyResource(d3d10_.defaultTexture, d3d10_.dynamicTexture);
      break;
    }
    case 3: {
      D3D11_MAPPED_SUBRESOURCE mapped{};
      if (SUCCEEDED(d3d11_.context->Map(d3d11_.dynamicTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        copyFrame(data, length, static_cast<BYTE*>(mapped.pData), mapped.RowPitch);
        d3d11_.context->Unmap(d3d11_.dynamicTexture, 0);
      }
      d3d11_.context->CopyResource(d3d11_.defaultTexture, d3d11_.dynamicTexture);
      break;
    }
    default:
      return E_FAIL;
  }
  // A successful copy uses up the sample; the next copy needs a new DoRenderSample.
  samplePending_ = 0;
  SafeRelease(&heldSample_);
  return result;
}
