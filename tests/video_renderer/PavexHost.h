#pragma once
// The host side of the video renderer's tests: a registry file of its own, the
// library loaded as a host loads it, the upstream end of a connection, video
// types, generated frames, and read-back of each device kind's texture.
#include "platform/direct3d/D3D9.h"  // first: it names the Direct3D 9 interfaces

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/Module.h"
#include "platform/com/Registry.h"
#include "platform/direct3d/MemoryDevices.h"
#include "platform/dshow/MediaSample.h"
#include "platform/dshow/SystemClock.h"
#include "video_renderer/PavexVR.h"

namespace pavextest {

/// The registry file of this test program, in a folder of its own.
class TempRegistry {
 public:
  TempRegistry() {
    char dir[] = "/tmp/nerith-registry-XXXXXX";
    dir_ = mkdtemp(dir) ? dir : "/tmp";
    path_ = dir_ + "/registry";
    setenv("NERITH_REGISTRY", path_.c_str(), 1);
  }
  ~TempRegistry() {
    unlink(path_.c_str());
    unlink((path_ + ".lock").c_str());
    rmdir(dir_.c_str());
    unsetenv("NERITH_REGISTRY");
  }
  const std::string& path() const { return path_; }
  /// The file's text ("" when there is no file).
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  bool exists() const { return access(path_.c_str(), F_OK) == 0; }

 private:
  std::string dir_, path_;
};

/// The library loaded by path with its four entry points, as regsvr32 and COM's loader load it.
struct Library {
  void* handle = nullptr;
  PFN_DllGetClassObject getClassObject = nullptr;
  PFN_DllCanUnloadNow canUnloadNow = nullptr;
  PFN_DllRegisterServer registerServer = nullptr;
  PFN_DllUnregisterServer unregisterServer = nullptr;

  Library() {
    handle = dlopen(PAVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (!handle) return;
    getClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
    registerServer = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, "DllRegisterServer"));
    unregisterServer = reinterpret_cast<PFN_DllUnregisterServer>(dlsym(handle, "DllUnregisterServer"));
  }
  ~Library() {
    if (handle) dlclose(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool ok() const { return getClassObject && canUnloadNow && registerServer && unregisterServer; }
};

/// The library's own path, as its registration should record it.
inline std::string libraryRealPath() {
  char full[PATH_MAX];
  return realpath(PAVEX_LIBRARY_PATH, full) ? full : "";
}

/// The reference count of an object, read without changing it.
inline ULONG refCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

/// The output pin upstream of the renderer: a connection needs one to exist.
class SourcePin : public IPin {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IPin) return E_NOINTERFACE;
    *ppv = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  HRESULT Disconnect() override { return S_OK; }
  HRESULT QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }

 private:
  std::atomic<ULONG> refs_{1};
};

/// A video media type with a VIDEOINFOHEADER (or VIDEOINFOHEADER2) format block.
class VideoType {
 public:
  VideoType(const GUID& subtype, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame = 400000,
            const GUID& formatType = FORMAT_VideoInfo, const GUID& major = MEDIATYPE_Video)
      : mt_() {
    mt_.majortype = major;
    mt_.subtype = subtype;
    mt_.formattype = formatType;
    if (formatType == FORMAT_VideoInfo2) {
      VIDEOINFOHEADER2 v{};
      v.AvgTimePerFrame = avgTimePerFrame;
      v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      v.bmiHeader.biWidth = width;
      v.bmiHeader.biHeight = height;
      block_.resize(sizeof v);
      std::memcpy(block_.data(), &v, sizeof v);
    } else if (formatType == FORMAT_VideoInfo) {
      VIDEOINFOHEADER v{};
      v.AvgTimePerFrame = avgTimePerFrame;
      v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      v.bmiHeader.biWidth = width;
      v.bmiHeader.biHeight = height;
      block_.resize(sizeof v);
      std::memcpy(block_.data(), &v, sizeof v);
    }
  }
  /// Cuts the format block to n bytes.
  VideoType& truncate(size_t n) {
    block_.resize(n);
    return *this;
  }
  const AM_MEDIA_TYPE* get() {
    mt_.cbFormat = ULONG(block_.size());
    mt_.pbFormat = block_.empty() ? nullptr : block_.data();
    return &mt_;
  }

 private:
  AM_MEDIA_TYPE mt_;
  std::vector<BYTE> block_;
};

/// Bytes per pixel of the three subtypes the renderer takes.
inline UINT bppOf(const GUID& subtype) { return subtype == MEDIASUBTYPE_RGB565 ? 2 : 4; }

/// The generated value of a pixel of a frame (x and y below 256; 16-bit formats keep the low half).
inline uint32_t pixelValue(int x, int y, int frame) {
  return 0xFF000000u | (uint32_t(frame & 0xFF) << 16) | (uint32_t(y) << 8) | uint32_t(x);
}

/// A frame of width x height pixels in rows of exactly width pixels; bytes < 0: the whole frame.
inline CMediaSample* makeFrame(UINT bpp, int width, int height, int frame, long bytes = -1) {
  const long full = long(width) * height * long(bpp);
  if (bytes < 0) bytes = full;
  CMediaSample* s = CMediaSample::Create(LONG(bytes));
  BYTE* p = nullptr;
  s->GetPointer(&p);
  for (long i = 0; i < bytes; i += bpp) {
    const long pixel = i / bpp;
    const uint32_t v = pixelValue(int(pixel % width), int(pixel / width), frame);
    std::memcpy(p + i, &v, size_t(std::min<long>(bpp, bytes - i)));
  }
  return s;
}

/// A texture's pixels as the host reads them back.
struct Readback {
  UINT width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> bytes;
  /// The pixel at x, y (bpp bytes, little-endian).
  uint32_t at(int x, int y, UINT bpp) const {
    uint32_t v = 0;
    std::memcpy(&v, &bytes[size_t(y) * pitch + size_t(x) * bpp], bpp);
    return v;
  }
};

/// Counts the pixels of the width x height corner that differ from a frame, naming the first.
inline int mismatches(const Readback& r, UINT bpp, int width, int height, int frame, std::string* first,
                      int rows = -1) {
  int bad = 0;
  const uint32_t mask = bpp == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int y = 0; y < (rows < 0 ? height : rows); ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t want = pixelValue(x, y, frame) & mask, got = r.at(x, y, bpp);
      if (want != got && bad++ == 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "pixel %d,%d: 0x%x, expected 0x%x", x, y, got, want);
        *first = buf;
      }
    }
  return bad;
}

/// Reads a Direct3D 10 texture through a staging copy.
inline Readback readBack(ID3D10Device* device, ID3D10ShaderResourceView* view) {
  Readback r;
  ID3D10Resource* resource = nullptr;
  view->GetResource(&resource);
  ID3D10Texture2D* texture = nullptr;
  resource->QueryInterface(IID_ID3D10Texture2D, reinterpret_cast<void**>(&texture));
  resource->Release();
  D3D10_TEXTURE2D_DESC desc;
  texture->GetDesc(&desc);
  D3D10_TEXTURE2D_DESC staging = desc;
  staging.Usage = D3D10_USAGE_STAGING;
  staging.BindFlags = 0;
  staging.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
  ID3D10Texture2D* copy = nullptr;
  EXPECT_EQ(device->CreateTexture2D(&staging, nullptr, &copy), S_OK);
  device->CopyResource(copy, texture);
  D3D10_MAPPED_TEXTURE2D mapped{};
  EXPECT_EQ(copy->Map(0, D3D10_MAP_READ, 0, &mapped), S_OK);
  r.width = desc.Width;
  r.height = desc.Height;
  r.pitch = mapped.RowPitch;
  r.bytes.assign(static_cast<uint8_t*>(mapped.pData), static_cast<uint8_t*>(mapped.pData) + size_t(r.pitch) * r.height);
  copy->Unmap(0);
  copy->Release();
  texture->Release();
  return r;
}

/// Reads a Direct3D 11 texture through a staging copy.
inline Readback readBack(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11ShaderResourceView* view) {
  Readback r;
  ID3D11Resource* resource = nullptr;
  view->GetResource(&resource);
  ID3D11Texture2D* texture = nullptr;
  resource->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture));
  resource->Release();
  D3D11_TEXTURE2D_DESC desc;
  texture->GetDesc(&desc);
  D3D11_TEXTURE2D_DESC staging = desc;
  staging.Usage = D3D11_USAGE_STAGING;
  staging.BindFlags = 0;
  staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  ID3D11Texture2D* copy = nullptr;
  EXPECT_EQ(device->CreateTexture2D(&staging, nullptr, &copy), S_OK);
  context->CopyResource(copy, texture);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  EXPECT_EQ(context->Map(copy, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  r.width = desc.Width;
  r.height = desc.Height;
  r.pitch = mapped.RowPitch;
  r.bytes.assign(static_cast<uint8_t*>(mapped.pData), static_cast<uint8_t*>(mapped.pData) + size_t(r.pitch) * r.height);
  context->Unmap(copy, 0);
  copy->Release();
  texture->Release();
  return r;
}

/// Reads a Direct3D 9 texture by locking it.
inline Readback readBack(IDirect3DTexture9* texture) {
  Readback r;
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  r.width = desc.Width;
  r.height = desc.Height;
  r.pitch = UINT(locked.Pitch);
  r.bytes.assign(static_cast<uint8_t*>(locked.pBits), static_cast<uint8_t*>(locked.pBits) + size_t(r.pitch) * r.height);
  texture->UnlockRect(0);
  return r;
}

/// A filter created through its registration, with its input pin and the upstream end.
struct Graph {
  IBaseFilter* filter = nullptr;
  IPin* pin = nullptr;
  IMemInputPin* input = nullptr;
  SourcePin source;

  Graph() {
    EXPECT_EQ(CoCreateInstance(CLSID_PavexVideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    if (!filter) return;
    EXPECT_EQ(filter->FindPin(u"In", &pin), S_OK);
    if (pin) pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  }
  ~Graph() {
    if (filter) filter->Stop();
    SafeRelease(&input);
    SafeRelease(&pin);
    SafeRelease(&filter);
  }
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  template <class T>
  T* as(REFIID iid) {
    T* out = nullptr;
    EXPECT_EQ(filter->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
    return out;
  }
  /// Connects with a type and runs, without a clock: each sample is handed over as it arrives.
  HRESULT connectAndRun(VideoType& type) {
    const HRESULT hr = pin->ReceiveConnection(&source, type.get());
    if (hr == S_OK) filter->Run(0);
    return hr;
  }
  /// Delivers a sample from a streaming thread of its own and waits for the hand-over.
  HRESULT deliver(IMediaSample* sample) {
    HRESULT hr = E_FAIL;
    std::thread streaming([&] { hr = input->Receive(sample); });
    streaming.join();
    return hr;
  }
};

/// Sleeps past the filter's pacing threshold of a 25 fps type (0 ms: any later millisecond).
inline void nextHostFrame() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

}  // namespace pavextest
