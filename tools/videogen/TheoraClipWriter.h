#pragma once

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdio>
#include <string>
#include <vector>

/// Encodes 32-bit BGRX pictures into an Ogg Theora file (4:2:0). The file is
/// written under a temporary name and moved into place by close, so a failed
/// or interrupted run never leaves a half-written clip behind.
class TheoraClipWriter
{
public:
  /// What the clip looks like.
  struct Settings
  {
    int width = 640;              ///< picture width in pixels (even)
    int height = 360;             ///< picture height in pixels (even)
    int fpsNumerator = 25;        ///< frame rate numerator
    int fpsDenominator = 1;       ///< frame rate denominator
    int quality = 48;             ///< Theora quality 0..63
    int keyframeInterval = 32;    ///< at most this many frames between key frames
    bool centrePicture = false;   ///< place the picture inside the 16-aligned frame with an offset
  };

  TheoraClipWriter() = default;
  ~TheoraClipWriter();
  TheoraClipWriter(const TheoraClipWriter&) = delete;
  TheoraClipWriter& operator=(const TheoraClipWriter&) = delete;

  /// Starts a clip at path and writes its headers; false with getError set on failure.
  bool open(const std::string& path, const Settings& settings);
  /// Adds one picture: height rows of width BGRX pixels, stride bytes apart.
  bool writeFrame(const unsigned char* bgrx, int stride);
  /// Marks the last frame, flushes the file and moves it into place.
  bool close();
  /// The reason of the last failure.
  const std::string& getError() const { return mError; }

private:
  bool drain(bool last);
  bool writePages();
  bool fail(const std::string& message);
  void release();

  std::string mPath;
  std::string mTempPath;
  std::string mError;
  std::FILE* mFile = nullptr;
  th_enc_ctx* mEncoder = nullptr;
  ogg_stream_state mStream;
  bool mStreamReady = false;
  bool mPending = false;
  th_info mInfo;
  std::vector<unsigned char> mPlanes[3];
};
