// The host loses and resets its device, and binds it again, while a streaming
// thread delivers frames on the clock's schedule (also run under ThreadSanitizer).
#include "tests/video_renderer/PavexHost.h"

#include "platform/direct3d/Direct3D9Device.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

using namespace pavextest;

namespace {

constexpr int kWidth = 33, kHeight = 17;
constexpr REFERENCE_TIME kFrameTime = 20000;  // 2 ms in 100-ns units

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.ok());
    ASSERT_EQ(lib.registerServer(), S_OK);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    EXPECT_EQ(lib.canUnloadNow(), S_OK);
    lib.unregisterServer();
  }
  TempRegistry registry;
  Library lib;
};

TEST_F(StreamingTest, LostResetAndRebindWhileFramesArrive) {
  Device* gl = gfxtest::makeDevice(16, 16);
  ASSERT_NE(gl, nullptr);
  Direct3D9Device* device = Direct3D9Device::Create(gl);
  {
    Graph g;
    IPavexVideoRenderer9* r = g.as<IPavexVideoRenderer9>(IID_IPavexVideoRenderer9);
    ASSERT_EQ(r->SetDevice(device), S_OK);
    VideoType type(MEDIASUBTYPE_RGB32, kWidth, kHeight, kFrameTime);
    ASSERT_EQ(g.pin->ReceiveConnection(&g.source, type.get()), S_OK);
    CSystemClock* clock = CSystemClock::Create();
    ASSERT_EQ(g.filter->SetSyncSource(clock), S_OK);
    REFERENCE_TIME now = 0;
    clock->GetTime(&now);
    ASSERT_EQ(g.filter->Run(now), S_OK);

    constexpr int kFrames = 150;
    std::atomic<int> delivered{0};
    std::atomic<bool> failed{false};
    std::thread streaming([&] {
      for (int i = 1; i <= kFrames; ++i) {
        CMediaSample* s = makeFrame(4, kWidth, kHeight, i);
        const REFERENCE_TIME start = i * kFrameTime, end = start + kFrameTime;
        s->SetTime(&start, &end);
        if (g.input->Receive(s) != S_OK) failed = true;
        s->Release();
        delivered = i;
      }
    });

    // The host's frames: an update each, now and then a lost and reset device or a new binding.
    int copies = 0;
    for (int frame = 0; delivered < kFrames; ++frame) {
      if (r->UpdateTexture() == S_OK) ++copies;
      if (frame % 7 == 3) {
        EXPECT_EQ(r->OnLostDevice(), S_OK);
        IDirect3DTexture9* lost = nullptr;
        r->GetTexture(&lost);
        EXPECT_EQ(lost, nullptr);
        EXPECT_EQ(r->OnResetDevice(), S_OK);
      }
      if (frame % 23 == 11) {
        EXPECT_EQ(r->SetDevice(device), S_OK);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    streaming.join();
    EXPECT_FALSE(failed);
    EXPECT_GT(copies, 0);

    // Once the stream is quiet, the next frame is the texture's after the host's next update
    // (the last one in the loop may have been dropped, or let go by a new binding).
    CMediaSample* last = makeFrame(4, kWidth, kHeight, kFrames + 1);
    const REFERENCE_TIME due = 0, dueEnd = kFrameTime;
    last->SetTime(&due, &dueEnd);
    EXPECT_EQ(g.deliver(last), S_OK);
    last->Release();
    nextHostFrame();
    EXPECT_EQ(r->UpdateTexture(), S_OK);
    IDirect3DTexture9* texture = nullptr;
    r->GetTexture(&texture);
    ASSERT_NE(texture, nullptr);
    std::string where;
    EXPECT_EQ(mismatches(readBack(texture), 4, kWidth, kHeight, kFrames + 1, &where), 0) << where;

    // A frame due far ahead waits on the streaming thread until the filter stops.
    std::thread late([&] {
      CMediaSample* s = makeFrame(4, kWidth, kHeight, 0);
      const REFERENCE_TIME start = 100000000000LL, end = start + 1;
      s->SetTime(&start, &end);
      EXPECT_EQ(g.input->Receive(s), VFW_E_WRONG_STATE);
      s->Release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g.filter->Stop(), S_OK);
    late.join();
    r->Release();
    clock->Release();
  }
  device->Release();
  gl->Release();
}

}  // namespace
