#pragma once

#include "platform/theoraplayer/TheoraOutputMode.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdio>
#include <string>

class TheoraVideoFrame;

/// Reads the first Theora stream of an Ogg file and decodes it picture by
/// picture. Other streams (audio, subtitles) are skipped. Not thread-safe: one
/// thread at a time drives a decoder.
class TheoraStreamDecoder
{
public:
  TheoraStreamDecoder();
  ~TheoraStreamDecoder();
  TheoraStreamDecoder(const TheoraStreamDecoder&) = delete;
  TheoraStreamDecoder& operator=(const TheoraStreamDecoder&) = delete;

  /// Opens the file and reads the Theora headers; on failure returns false and
  /// sets error to a message naming the file.
  bool open(const std::string& path, std::string& error);
  /// Displayed picture width in pixels.
  int getWidth() const { return static_cast<int>(mInfo.pic_width); }
  /// Displayed picture height in pixels.
  int getHeight() const { return static_cast<int>(mInfo.pic_height); }
  /// Frames per second (25 when the stream leaves the rate undefined).
  double getFps() const { return mFps; }
  /// Number of frames in the file as its last page tells, 0 when unknown.
  unsigned long getNumFrames() const { return mNumFrames; }

  /// Decodes the next picture into frame in the given layout; false at the end of the file.
  bool decodeFrame(TheoraVideoFrame& frame, TheoraOutputMode mode);
  /// Goes back to the first picture of the file.
  void rewind();

private:
  bool readHeaders(std::string& error);
  void countFrames();
  bool nextPacket(ogg_packet& packet);
  bool nextPage(ogg_page& page);
  bool feed();
  void writePicture(TheoraVideoFrame& frame, TheoraOutputMode mode);
  void close();

  std::string mPath;
  std::FILE* mFile = nullptr;
  ogg_sync_state mSync;
  ogg_stream_state mStream;
  bool mStreamReady = false;
  int mSerial = 0;
  th_info mInfo;
  th_comment mComment;
  th_setup_info* mSetup = nullptr;
  th_dec_ctx* mDecoder = nullptr;
  double mFps = 25.0;
  unsigned long mNumFrames = 0;
  bool mHaveImage = false;
};
