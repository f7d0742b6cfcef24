#pragma once
// The renderer filter: keeps the newest sample the clock has released and,
// when its host asks once per frame, copies it into a texture of the host's
// device.
//
// Locks: the streaming thread hands a sample over with the interface lock and
// then the renderer lock held. Everything that touches device objects, the held
// sample or the video size takes the renderer lock (UpdateTexture, the device
// setters, ReleaseDeviceObjects, OnResetDevice, the connection's media type);
// OnLostDevice takes the interface lock and then the renderer lock, in the
// streaming thread's order, so no call can pull a texture from under a copy.
#include "platform/dshow/BaseRenderer.h"
#include "video_renderer/PavexVR.h"

class CPavexVideoRenderer : public CBaseRenderer,
                            public IPavexVideoRenderer9,
                            public IPavexVideoRenderer10,
                            public IPavexVideoRenderer11 {
 public:
  /// A filter with no references yet (the factory's QueryInterface gives the first).
  explicit CPavexVideoRenderer(HRESULT* phr);
  ~CPavexVideoRenderer() override;

  // IUnknown of every face: the filter's own.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
  ULONG AddRef() override { return CBaseFilter::AddRef(); }
  ULONG Release() override { return CBaseFilter::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // CBaseRenderer
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;

  // IPavexBase
  HRESULT ReleaseDeviceObjects() override;
  HRESULT UpdateTexture() override;
  HRESULT GetVideoRect(RECT* rect) override;

  // IPavexVideoRenderer9
  HRESULT SetDevice(IDirect3DDevice9* device) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetTexture(IDirect3DTexture9** texture) override;
  HRESULT OnLostDevice() override;
  HRESULT OnResetDevice() override;

  // IPavexVideoRenderer10
  HRESULT SetDevice(ID3D10Device* device) override;
  HRESULT GetDevice(ID3D10Device** device) override;
  HRESULT GetShaderResourceView(ID3D10ShaderResourceView** view) override;

  // IPavexVideoRenderer11
  HRESULT SetDevice(ID3D11Device* device, ID3D11DeviceContext* context) override;
  HRESULT GetDevice(ID3D11Device** device) override;
  HRESULT GetDeviceContext(ID3D11DeviceContext** context) override;
  HRESULT GetShaderResourceView(ID3D11ShaderResourceView** view) override;

 private:
  struct D3D9DeviceObjects {
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* dynamicTexture = nullptr;
    IDirect3DTexture9* renderTarget = nullptr;
    void releaseAll();
  };
  struct D3D10DeviceObjects {
    ID3D10Device* device = nullptr;
    ID3D10Texture2D* dynamicTexture = nullptr;
    ID3D10Texture2D* defaultTexture = nullptr;
    ID3D10ShaderResourceView* view = nullptr;
    void releaseAll();
  };
  struct D3D11DeviceObjects {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ID3D11Texture2D* dynamicTexture = nullptr;
    ID3D11Texture2D* defaultTexture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    void releaseAll();
  };

  // Hands out a stored pointer, read under the renderer lock, without a reference.
  template <class T>
  HRESULT handOut(T** out, T* const& stored);

  // The rest run with the renderer lock held.
  void releaseDeviceObjectsLocked();
  HRESULT CreateTextures();
  HRESULT createTextures9();
  HRESULT createTextures10();
  HRESULT createTextures11();
  // Copies the sample's rows to a mapped texture whose rows are pitch bytes apart.
  void copyFrame(const BYTE* src, LONG length, BYTE* dst, UINT pitch) const;

  D3D9DeviceObjects d3d9_;
  D3D10DeviceObjects d3d10_;
  D3D11DeviceObjects d3d11_;
  int width_ = 0, height_ = 0;
  int formatCode_ = 0;      // 1 ARGB32, 2 RGB32, 4 RGB565
  uint32_t frameInterval_ = 0;  // whole milliseconds (see PavexVR.h on its divisor)
  int api_ = 0;             // 0 none, 1 Direct3D 9, 2 Direct3D 10, 3 Direct3D 11
  uint32_t deviceBound_ = 0, texturesCreated_ = 0, deviceLost_ = 0, samplePending_ = 0;
  IMediaSample* heldSample_ = nullptr;
  LONGLONG lastCopyTime_ = 0;
  LONGLONG counterFrequency_ = 0;
};
