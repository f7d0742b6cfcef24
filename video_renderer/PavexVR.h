#pragma once
// PavexVR: a video renderer filter that a media pipeline creates by class
// identifier and that copies the newest video frame into a texture of its
// host's Direct3D 9, 10 or 11 device, once per host frame. This header is what a
// host includes: the class and interface identifiers, the three device
// interfaces and the library's entry points.
//
// A host hands the filter its device (SetDevice), connects an uncompressed RGB
// video stream to the filter's input pin "In", runs it, and calls UpdateTexture
// once per frame before drawing the texture (Direct3D 9) or the shader-resource
// view (10 and 11). Device objects are touched, under the filter's lock, inside
// these calls on the thread that makes them, and in two places outside them: when
// the input pin settles on a media type with a device already bound (connecting
// creates the textures on the thread that connects) and when the filter is
// destroyed (on the thread that lets go of its last reference). The streaming
// thread only holds the newest frame; UpdateTexture copies it. A host whose
// device may only be used from its own thread connects and releases the filter
// there, or binds the device after connecting.
//
// Two behaviours that hosts written for this filter rely on, kept on purpose:
// - The getters (GetDevice, GetTexture, GetDeviceContext, GetShaderResourceView)
//   hand out the stored pointer WITHOUT adding a reference. Do not Release what
//   they return; a host that does takes away the filter's own reference.
// - Frame pacing: the frame interval is the media type's AvgTimePerFrame divided
//   by 1,000,000 (not 10,000), so it is a hundredth of the frame time in
//   milliseconds, 0 for every rate above 10 frames per second. UpdateTexture drops
//   the held frame when no more than that many whole milliseconds have passed
//   since its last pacing pass; with the usual rates this only drops a frame when
//   the host calls twice within one millisecond.
#include "platform/direct3d/D3D11.h"
#include "platform/direct3d/D3D9.h"
#include "platform/dshow/DShow.h"

/// {5FA9A497-5E52-4793-956E-9303DA164C67}
inline constexpr CLSID CLSID_PavexVideoRenderer = {
    0x5FA9A497, 0x5E52, 0x4793, {0x95, 0x6E, 0x93, 0x03, 0xDA, 0x16, 0x4C, 0x67}};
inline constexpr IID IID_IPavexVideoRenderer9 = {
    0xA3B747B7, 0x7352, 0x44E9, {0x84, 0x2D, 0xAB, 0xFC, 0x59, 0x60, 0x03, 0xDE}};
inline constexpr IID IID_IPavexVideoRenderer10 = {
    0x0A645800, 0xDC2F, 0x430A, {0xB6, 0x43, 0x5B, 0xFD, 0xC0, 0x0D, 0xA3, 0x8D}};
inline constexpr IID IID_IPavexVideoRenderer11 = {
    0x772B6ED8, 0x3B31, 0x4212, {0x86, 0x20, 0x44, 0x17, 0x3F, 0x9A, 0x1E, 0x90}};

/// What the three device interfaces share (no identifier of its own).
struct IPavexBase : IUnknown {
  /// Lets go of the device and everything made on it, and of the held frame.
  virtual HRESULT ReleaseDeviceObjects() = 0;
  /// Copies the held frame into the texture (see the pacing note above); E_FAIL while
  /// no device is bound, the device is lost or the textures could not be made.
  virtual HRESULT UpdateTexture() = 0;
  /// {0, 0, width, height} of the connected video.
  virtual HRESULT GetVideoRect(RECT* rect) = 0;
};

struct IPavexVideoRenderer9 : IPavexBase {
  /// Binds a device (one reference taken) after releasing the previous one's objects.
  virtual HRESULT SetDevice(IDirect3DDevice9* device) = 0;
  /// The bound device, without a new reference.
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  /// The render-target texture to draw, without a new reference.
  virtual HRESULT GetTexture(IDirect3DTexture9** texture) = 0;
  /// Call before resetting the device: releases the textures.
  virtual HRESULT OnLostDevice() = 0;
  /// Call after resetting the device: makes the textures again.
  virtual HRESULT OnResetDevice() = 0;
};

struct IPavexVideoRenderer10 : IPavexBase {
  virtual HRESULT SetDevice(ID3D10Device* device) = 0;
  /// The bound device, without a new reference.
  virtual HRESULT GetDevice(ID3D10Device** device) = 0;
  /// The view of the texture to draw, without a new reference.
  virtual HRESULT GetShaderResourceView(ID3D10ShaderResourceView** view) = 0;
};

struct IPavexVideoRenderer11 : IPavexBase {
  /// Binds a device and the context to copy with (a reference of each taken).
  virtual HRESULT SetDevice(ID3D11Device* device, ID3D11DeviceContext* context) = 0;
  /// The bound device, without a new reference.
  virtual HRESULT GetDevice(ID3D11Device** device) = 0;
  /// The bound context, without a new reference.
  virtual HRESULT GetDeviceContext(ID3D11DeviceContext** context) = 0;
  /// The view of the texture to draw, without a new reference.
  virtual HRESULT GetShaderResourceView(ID3D11ShaderResourceView** view) = 0;
};

// The library's exported entry points, as a host looks them up.
typedef HRESULT (*PFN_DllGetClassObject)(REFCLSID clsid, REFIID riid, void** ppv);
typedef HRESULT (*PFN_DllCanUnloadNow)();
typedef HRESULT (*PFN_DllRegisterServer)();
typedef HRESULT (*PFN_DllUnregisterServer)();
