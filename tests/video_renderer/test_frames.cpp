// A host connects the renderer, delivers generated frames from a streaming
// thread and reads them back from its Direct3D 9, 10 or 11 textures.
#include "tests/video_renderer/PavexHost.h"

#include "platform/direct3d/Direct3D9Device.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

using namespace pavextest;

namespace {

// Members are built in declaration order, so TempRegistry has set the registry path in the
// environment before Library opens the library, and it is torn down only after the library is
// closed.
class FramesTest : public ::testing::Test {
 protected:
  // Library::ok needs all four entry points, and registration is what lets Graph's
  // CoCreateInstance find the renderer's class.
  void SetUp() override {
    ASSERT_TRUE(lib.ok());
    ASSERT_EQ(lib.registerServer(), S_OK);
  }
  // The test body's Graph and Bound objects are already destroyed here, so canUnloadNow returning
  // S_OK shows each filter and its interfaces were released. Unregistering follows, and the shared
  // Direct3D 9 device is released last.
  void TearDown() override {
    CoFreeUnusedLibraries();
    EXPECT_EQ(lib.canUnloadNow(), S_OK) << "every filter is gone";
    lib.unregisterServer();
    SafeRelease(&gl);
  }
  // Created on first use at 16 x 16 and then shared by every Direct3D 9 binding in the same test;
  // it stays null for tests that never ask for it.
  Device* glDevice() {
    if (!gl) gl = gfxtest::makeDevice(16, 16);
    return gl;
  }

  TempRegistry registry;
  Library lib;
  Device* gl = nullptr;
};

TEST_F(FramesTest, NegotiationTakesRgbVideoAndKeepsTheConnectedTypesSize) {
  Graph g;
  ASSERT_NE(g.pin, nullptr);
  // Held for the whole test only to read the video rectangle, and released at its end.
  IPavexVideoRenderer11* r = g.as<IPavexVideoRenderer11>(IID_IPavexVideoRenderer11);
  struct Case {
    const char* name;
    VideoType type;
    bool accepted;
  };
  // FORMAT_None leaves the block empty, so get() passes a null pbFormat with cbFormat 0.
  // truncate(40) cuts the block shorter than a VIDEOINFOHEADER. INT32_MIN is a height whose
  // negation does not fit in a LONG. The accepted subtypes are exactly the three that bppOf sizes.
  Case cases[] = {
      {"RGB32", VideoType(MEDIASUBTYPE_RGB32, 320, 240), true},
      {"ARGB32", VideoType(MEDIASUBTYPE_ARGB32, 320, 240), true},
      {"RGB565", VideoType(MEDIASUBTYPE_RGB565, 320, 240), true},
      {"VIDEOINFOHEADER2", VideoType(MEDIASUBTYPE_RGB32, 320, 240, 400000, FORMAT_VideoInfo2), true},
      {"top-down rows", VideoType(MEDIASUBTYPE_RGB32, 320, -240), true},
      {"no video format block", VideoType(MEDIASUBTYPE_RGB32, 0, 0, 0, FORMAT_None), true},
      {"RGB24", VideoType(MEDIASUBTYPE_RGB24, 320, 240), false},
      {"RGB555", VideoType(MEDIASUBTYPE_RGB555, 320, 240), false},
      {"RGB8", VideoType(MEDIASUBTYPE_RGB8, 320, 240), false},
      {"ARGB4444", VideoType(MEDIASUBTYPE_ARGB4444, 320, 240), false},
      {"audio", VideoType(MEDIASUBTYPE_RGB32, 320, 240, 400000, FORMAT_VideoInfo, MEDIATYPE_Audio), false},
      {"format block cut short", std::move(VideoType(MEDIASUBTYPE_RGB32, 320, 240).truncate(40)), false},
      {"zero width", VideoType(MEDIASUBTYPE_RGB32, 0, 240), false},
      {"wider than any texture", VideoType(MEDIASUBTYPE_RGB32, 1 << 20, 240), false},
      {"most negative height", VideoType(MEDIASUBTYPE_RGB32, 320, INT32_MIN), false},
  };
  // Accepted types are only queried, so the pin stays unconnected through the loop. Rejected types
  // must also be refused by a real connection attempt.
  for (Case& c : cases) {
    EXPECT_EQ(g.pin->QueryAccept(c.type.get()), c.accepted ? S_OK : S_FALSE) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(g.pin->ReceiveConnection(&g.source, c.type.get()), VFW_E_TYPE_NOT_ACCEPTED) << c.name;
    }
  }
  // Pre-filled with ones, so a right edge of 0 shows that GetVideoRect wrote the rectangle and
  // that no queried type set a size.
  RECT rc{1, 1, 1, 1};
  ASSERT_EQ(r->GetVideoRect(&rc), S_OK);
  EXPECT_EQ(rc.right, 0) << "types only asked about change nothing";
  EXPECT_EQ(r->GetVideoRect(nullptr), E_POINTER);

  // An odd width and a negative (top-down) height; the rectangle must report 17 rows, not -17.
  VideoType odd(MEDIASUBTYPE_RGB32, 33, -17);
  ASSERT_EQ(g.pin->ReceiveConnection(&g.source, odd.get()), S_OK);
  VideoType other(MEDIASUBTYPE_RGB32, 640, 480);
  // A second connection is refused while connected, yet QueryAccept still judges the type alone.
  EXPECT_EQ(g.pin->ReceiveConnection(&g.source, other.get()), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(g.pin->QueryAccept(other.get()), S_OK);
  r->GetVideoRect(&rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 33);
  EXPECT_EQ(rc.bottom, 17) << "the connected type's size, top-down rows counted as rows";

  // Disconnecting while stopped frees the pin, and the new connection's 640 x 480 replaces the
  // earlier size.
  EXPECT_EQ(g.pin->Disconnect(), S_OK);
  ASSERT_EQ(g.pin->ReceiveConnection(&g.source, other.get()), S_OK);
  r->GetVideoRect(&rc);
  EXPECT_EQ(rc.right, 640);
  g.filter->Run(0);
  // Once the filter runs, Disconnect is refused; Graph's destructor stops the filter before
  // releasing it.
  EXPECT_EQ(g.pin->Disconnect(), VFW_E_NOT_STOPPED);
  r->Release();
}

enum class Api { D3D9, D3D10, D3D11 };

// One filter bound to one kind of device, with the host's read-back.
struct Bound {
  // Declared first, so the filter exists before the constructor body queries it and is destroyed
  // after the destructor body has released the interfaces.
  Graph g;
  Api api;
  // Aliases whichever of r9, r10 or r11 the constructor set; it holds no reference of its own and
  // is never released.
  IPavexBase* base = nullptr;
  IPavexVideoRenderer9* r9 = nullptr;
  IPavexVideoRenderer10* r10 = nullptr;
  IPavexVideoRenderer11* r11 = nullptr;
  Direct3D9Device* dev9 = nullptr;
  ID3D10Device* dev10 = nullptr;
  ID3D11Device* dev11 = nullptr;
  ID3D11DeviceContext* ctx11 = nullptr;

  // Only queries the interface and makes the device. Binding is left to bind(), so a test can
  // connect or deliver before any device is set. Direct3D 9 wraps the shared device with the given
  // texture caps.
  Bound(Api a, Device* gl, DWORD textureCaps = 0) : api(a) {
    switch (api) {
      case Api::D3D9:
        r9 = g.as<IPavexVideoRenderer9>(IID_IPavexVideoRenderer9);
        base = r9;
        dev9 = Direct3D9Device::Create(gl, textureCaps);
        break;
      case Api::D3D10:
        r10 = g.as<IPavexVideoRenderer10>(IID_IPavexVideoRenderer10);
        base = r10;
        dev10 = CreateMemoryD3D10Device(64);
        break;
      case Api::D3D11:
        r11 = g.as<IPavexVideoRenderer11>(IID_IPavexVideoRenderer11);
        base = r11;
        CreateMemoryD3D11Device(256, &dev11, &ctx11);
        break;
    }
  }
  ~Bound() {
    SafeRelease(&r9);
    SafeRelease(&r10);
    SafeRelease(&r11);
    SafeRelease(&dev9);
    SafeRelease(&dev10);
    // The context is released before its device.
    SafeRelease(&ctx11);
    SafeRelease(&dev11);
  }
  HRESULT bind() {
    switch (api) {
      case Api::D3D9:
        return r9->SetDevice(dev9);
      case Api::D3D10:
        return r10->SetDevice(dev10);
      default:
        return r11->SetDevice(dev11, ctx11);
    }
  }
  // An empty Readback (0 x 0) comes back when the filter has no texture or view yet.
  Readback read() {
    switch (api) {
      case Api::D3D9: {
        IDirect3DTexture9* t = nullptr;
        r9->GetTexture(&t);
        return t ? readBack(t) : Readback();
      }
      case Api::D3D10: {
        ID3D10ShaderResourceView* v = nullptr;
        r10->GetShaderResourceView(&v);
        return v ? readBack(dev10, v) : Readback();
      }
      default: {
        ID3D11ShaderResourceView* v = nullptr;
        r11->GetShaderResourceView(&v);
        return v ? readBack(dev11, ctx11, v) : Readback();
      }
    }
  }
};

TEST_F(FramesTest, FramesReachEachDeviceKindWithTheirSizesAndPitches) {
  struct Case {
    Api api;
    GUID subtype;
    int width, height;
  };
  // Odd widths give rows whose bytes (33 * 4 = 132) need not equal the texture's pitch. mismatches
  // steps rows by the read-back pitch, so any padding is skipped.
  const Case cases[] = {
      {Api::D3D10, MEDIASUBTYPE_RGB32, 33, 17},  {Api::D3D11, MEDIASUBTYPE_RGB32, 33, 17},
      {Api::D3D9, MEDIASUBTYPE_RGB32, 33, 17},   {Api::D3D10, MEDIASUBTYPE_RGB565, 31, 5},
      {Api::D3D11, MEDIASUBTYPE_ARGB32, 7, 3},   {Api::D3D9, MEDIASUBTYPE_RGB565, 31, 9},
      {Api::D3D9, MEDIASUBTYPE_ARGB32, 8, 4},    {Api::D3D11, MEDIASUBTYPE_RGB565, 65, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "api " << int(c.api) << ", " << c.width << "x" << c.height << ", "
                                    << bppOf(c.subtype) * 8 << " bits");
    // Only Direct3D 9 wraps the shared device; the 10 and 11 devices are made in memory.
    Bound b(c.api, c.api == Api::D3D9 ? glDevice() : nullptr);
    ASSERT_EQ(b.bind(), S_OK);
    VideoType type(c.subtype, c.width, c.height);
    ASSERT_EQ(b.g.connectAndRun(type), S_OK);
    const UINT bpp = bppOf(c.subtype);

    // Two frames before the host's update: only the second is held.
    CMediaSample* first = makeFrame(bpp, c.width, c.height, 1);
    CMediaSample* second = makeFrame(bpp, c.width, c.height, 2);
    EXPECT_EQ(b.g.deliver(first), S_OK);
    EXPECT_EQ(b.g.deliver(second), S_OK);
    // One reference is the test's own, so the filter released the first frame when the second
    // arrived. The second still has two: ours and the filter's.
    EXPECT_EQ(refCount(first), 1u) << "the first frame was let go";
    EXPECT_EQ(refCount(second), 2u);
    // Without this sleep, the pacing in UpdateTexture could drop the frame instead of copying it.
    nextHostFrame();
    EXPECT_EQ(b.base->UpdateTexture(), S_OK);
    EXPECT_EQ(refCount(second), 1u) << "a copied frame is let go";
    Readback r = b.read();
    EXPECT_EQ(r.width, UINT(c.width));
    EXPECT_EQ(r.height, UINT(c.height));
    // A pitch below width * bpp would make the row-by-row read run short.
    ASSERT_GE(r.pitch, UINT(c.width) * bpp);
    std::string where;
    EXPECT_EQ(mismatches(r, bpp, c.width, c.height, 2, &where), 0) << where;

    // A frame shorter than its size: only what it holds is read (the buffer is exactly that long).
    const long shortBytes = (2L * c.width + c.width / 2) * bpp;
    CMediaSample* cut = makeFrame(bpp, c.width, c.height, 3, shortBytes);
    EXPECT_EQ(b.g.deliver(cut), S_OK);
    nextHostFrame();
    EXPECT_EQ(b.base->UpdateTexture(), S_OK);
    r = b.read();
    EXPECT_EQ(mismatches(r, bpp, c.width, c.height, 3, &where, 2), 0) << where;
    first->Release();
    second->Release();
    cut->Release();
  }
}

TEST_F(FramesTest, UpdatesWaitForABoundDeviceAndTexturesAndSwitchingDevicesLetsGoOfTheLast) {
  Bound b(Api::D3D11, nullptr);
  VideoType type(MEDIASUBTYPE_RGB32, 9, 4);
  ASSERT_EQ(b.g.connectAndRun(type), S_OK);
  CMediaSample* frame = makeFrame(4, 9, 4, 7);
  ASSERT_EQ(b.g.deliver(frame), S_OK);
  nextHostFrame();
  // Without a bound device, the update fails and keeps the frame.
  EXPECT_EQ(b.base->UpdateTexture(), E_FAIL) << "no device yet";
  EXPECT_EQ(refCount(frame), 2u) << "the frame waits for one";

  // A Direct3D 11 binding needs its context too; the filter stays unbound.
  EXPECT_EQ(b.r11->SetDevice(b.dev11, nullptr), E_POINTER);
  nextHostFrame();
  // The refused SetDevice left no device bound, so the update still fails.
  EXPECT_EQ(b.base->UpdateTexture(), E_FAIL);

  ASSERT_EQ(b.bind(), S_OK);
  // The held frame's reference drops back to the test's one.
  EXPECT_EQ(refCount(frame), 1u) << "binding a device lets go of the held frame";
  ASSERT_EQ(b.g.deliver(frame), S_OK);
  nextHostFrame();
  EXPECT_EQ(b.base->UpdateTexture(), S_OK);
  // After the copy, the filter holds no reference to the frame.
  EXPECT_EQ(refCount(frame), 1u);
  std::string where;
  EXPECT_EQ(mismatches(b.read(), 4, 9, 4, 7, &where), 0) << where;

  // The getters hand out the stored pointers without a reference.
  const ULONG deviceRefs = refCount(b.dev11);
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  EXPECT_EQ(b.r11->GetDevice(&device), S_OK);
  EXPECT_EQ(b.r11->GetDeviceContext(&context), S_OK);
  EXPECT_EQ(device, b.dev11);
  EXPECT_EQ(context, b.ctx11);
  EXPECT_EQ(refCount(b.dev11), deviceRefs);
  EXPECT_EQ(b.r11->GetDevice(nullptr), E_POINTER);

  // Binding Direct3D 10 lets go of everything made on the Direct3D 11 device.
  IPavexVideoRenderer10* r10 = b.g.as<IPavexVideoRenderer10>(IID_IPavexVideoRenderer10);
  ID3D10Device* dev10 = CreateMemoryD3D10Device(16);
  ASSERT_EQ(r10->SetDevice(dev10), S_OK);
  EXPECT_EQ(refCount(b.dev11), 1u);
  EXPECT_EQ(refCount(b.ctx11), 2u) << "ours and the device's";
  ID3D11ShaderResourceView* view11 = nullptr;
  b.r11->GetShaderResourceView(&view11);
  EXPECT_EQ(view11, nullptr);
  ID3D10ShaderResourceView* view10 = nullptr;
  r10->GetShaderResourceView(&view10);
  ASSERT_NE(view10, nullptr) << "the size is known, so the textures are made at once";
  ASSERT_EQ(b.g.deliver(frame), S_OK);
  nextHostFrame();
  EXPECT_EQ(r10->UpdateTexture(), S_OK);
  // readBack is called directly, because b.read() would take the Direct3D 11 path that b was built
  // for.
  EXPECT_EQ(mismatches(readBack(dev10, view10), 4, 9, 4, 7, &where), 0) << where;

  // A connection without a video format block keeps the size it had.
  ASSERT_EQ(b.g.filter->Stop(), S_OK);
  // Disconnect needs the filter stopped, which the line above does.
  ASSERT_EQ(b.g.pin->Disconnect(), S_OK);
  // Drops the textures, so the SetDevice below must make them again from the kept 9 x 4 size.
  EXPECT_EQ(r10->ReleaseDeviceObjects(), S_OK);
  VideoType sizeless(MEDIASUBTYPE_RGB32, 0, 0, 0, FORMAT_None);
  ASSERT_EQ(b.g.pin->ReceiveConnection(&b.g.source, sizeless.get()), S_OK);
  ASSERT_EQ(b.g.filter->Run(0), S_OK);
  ASSERT_EQ(r10->SetDevice(dev10), S_OK);
  ASSERT_EQ(b.g.deliver(frame), S_OK);
  nextHostFrame();
  EXPECT_EQ(r10->UpdateTexture(), S_OK) << "the size of the earlier connection is kept, so textures were made";
  EXPECT_EQ(refCount(frame), 1u);

  // A filter that never had a size makes no textures: the frame waits for them.
  Bound fresh(Api::D3D10, nullptr);
  ASSERT_EQ(fresh.bind(), S_OK);
  ASSERT_EQ(fresh.g.connectAndRun(sizeless), S_OK);
  ASSERT_EQ(fresh.g.deliver(frame), S_OK);
  nextHostFrame();
  EXPECT_EQ(fresh.base->UpdateTexture(), E_FAIL);
  // The frame is held by this filter until fresh is destroyed at the end of the test.
  EXPECT_EQ(refCount(frame), 2u);

  EXPECT_EQ(r10->ReleaseDeviceObjects(), S_OK);
  // After ReleaseDeviceObjects, the filter no longer holds dev10, and the next update fails.
  EXPECT_EQ(refCount(dev10), 1u);
  nextHostFrame();
  EXPECT_EQ(r10->UpdateTexture(), E_FAIL);
  r10->Release();
  dev10->Release();
  frame->Release();
}

TEST_F(FramesTest, PacingDropsFramesWithinTheFrameInterval) {
  // AvgTimePerFrame / 1,000,000: 10^13 (a frame every million seconds) gives 10^7 ms.
  Bound slow(Api::D3D10, nullptr);
  ASSERT_EQ(slow.bind(), S_OK);
  VideoType slowType(MEDIASUBTYPE_RGB32, 4, 4, 10000000000000LL);
  ASSERT_EQ(slow.g.connectAndRun(slowType), S_OK);
  CMediaSample* frame = makeFrame(4, 4, 4, 5);
  ASSERT_EQ(slow.g.deliver(frame), S_OK);
  nextHostFrame();
  // A dropped frame still returns S_OK. The frame is released uncopied, so the texture does not
  // show frame 5.
  EXPECT_EQ(slow.base->UpdateTexture(), S_OK);
  EXPECT_EQ(refCount(frame), 1u) << "dropped";
  std::string where;
  EXPECT_GT(mismatches(slow.read(), 4, 4, 4, 5, &where), 0) << "and not copied";

  // 5 frames a second gives 2 ms (not 200): an update 4 ms after the last pass copies.
  Bound five(Api::D3D10, nullptr);
  ASSERT_EQ(five.bind(), S_OK);
  VideoType fiveType(MEDIASUBTYPE_RGB32, 4, 4, 2000000);
  ASSERT_EQ(five.g.connectAndRun(fiveType), S_OK);
  ASSERT_EQ(five.g.deliver(frame), S_OK);
  // 4 ms passes the 2 ms threshold of a 5 fps type.
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
  EXPECT_EQ(five.base->UpdateTexture(), S_OK);
  EXPECT_EQ(mismatches(five.read(), 4, 4, 4, 5, &where), 0) << where;

  // 25 frames a second gives 0: a second update within the same millisecond drops the
  // frame, one a millisecond later copies it.
  Bound fast(Api::D3D10, nullptr);
  ASSERT_EQ(fast.bind(), S_OK);
  VideoType fastType(MEDIASUBTYPE_RGB32, 4, 4, 400000);
  ASSERT_EQ(fast.g.connectAndRun(fastType), S_OK);
  bool sameMillisecond = false;
  // Retries up to 50 times until two updates fall within 900 microseconds, just under a
  // millisecond. Receive is called on this thread instead of through deliver, keeping the two
  // updates close together.
  for (int attempt = 0; attempt < 50 && !sameMillisecond; ++attempt) {
    nextHostFrame();
    const auto start = std::chrono::steady_clock::now();
    // Sets the time of the last pass; its result is not checked.
    fast.base->UpdateTexture();
    ASSERT_EQ(fast.g.input->Receive(frame), S_OK);
    const HRESULT hr = fast.base->UpdateTexture();
    sameMillisecond = std::chrono::steady_clock::now() - start < std::chrono::microseconds(900);
    // Only an attempt that finished inside the window is judged; slower attempts just retry.
    if (sameMillisecond) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(refCount(frame), 1u) << "dropped";
    }
  }
  EXPECT_TRUE(sameMillisecond) << "two calls never came within a millisecond";
  // Delivered again after the loop; a millisecond or more later, the update copies it.
  ASSERT_EQ(fast.g.deliver(frame), S_OK);
  nextHostFrame();
  EXPECT_EQ(fast.base->UpdateTexture(), S_OK);
  EXPECT_EQ(mismatches(fast.read(), 4, 4, 4, 5, &where), 0) << where;
  frame->Release();
}

TEST_F(FramesTest, Direct3D9TexturesFollowTheDeviceCapsAndSurviveALostDevice) {
  ASSERT_NE(glDevice(), nullptr);
  struct Case {
    DWORD caps;
    UINT width, height;
  };
  // Without caps, the type's 640 x 480 is kept. POW2 rounds each side up to a power of two (640 to
  // 1024, 480 to 512). SQUAREONLY then uses the larger side for both.
  const Case cases[] = {{0, 640, 480}, {D3DPTEXTURECAPS_POW2, 1024, 512},
                        {D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 1024, 1024}};
  for (const Case& c : cases) {
    Bound b(Api::D3D9, gl, c.caps);
    VideoType type(MEDIASUBTYPE_RGB32, 640, 480);
    // Connected before binding, so the size is known and bind makes the texture at once.
    ASSERT_EQ(b.g.connectAndRun(type), S_OK);
    ASSERT_EQ(b.bind(), S_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(b.r9->GetTexture(&texture), S_OK);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, c.width) << "caps " << c.caps;
    EXPECT_EQ(desc.Height, c.height) << "caps " << c.caps;
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
  }

  Bound b(Api::D3D9, gl);
  VideoType type(MEDIASUBTYPE_RGB32, 5, 3);
  ASSERT_EQ(b.g.connectAndRun(type), S_OK);
  // A reset with no bound device fails.
  EXPECT_EQ(b.r9->OnResetDevice(), E_FAIL) << "no device bound";
  ASSERT_EQ(b.bind(), S_OK);
  IDirect3DTexture9 *before = nullptr, *after = nullptr;
  b.r9->GetTexture(&before);
  EXPECT_EQ(b.r9->OnResetDevice(), S_OK);
  b.r9->GetTexture(&after);
  EXPECT_EQ(after, before) << "a reset without a loss makes nothing";

  CMediaSample* frame = makeFrame(4, 5, 3, 9);
  ASSERT_EQ(b.g.deliver(frame), S_OK);
  // A lost device drops the texture, but the delivered frame stays held.
  EXPECT_EQ(b.r9->OnLostDevice(), S_OK);
  b.r9->GetTexture(&after);
  EXPECT_EQ(after, nullptr);
  nextHostFrame();
  EXPECT_EQ(b.base->UpdateTexture(), E_FAIL);
  EXPECT_EQ(refCount(frame), 2u) << "kept for after the reset";
  // The reset remakes the texture, so the held frame can be copied on the next update.
  EXPECT_EQ(b.r9->OnResetDevice(), S_OK);
  nextHostFrame();
  EXPECT_EQ(b.base->UpdateTexture(), S_OK);
  std::string where;
  EXPECT_EQ(mismatches(b.read(), 4, 5, 3, 9, &where), 0) << where;
  frame->Release();
}

}  // namespace
