/*
 * Reads an Ogg file and decodes its first Theora stream into 32-bit frames. open picks the first
 * beginning-of-stream page whose packet libtheora accepts as a Theora header, reads the three
 * header packets, checks the picture size, allocates the decoder and estimates the frame count
 * from the file's tail. Each decodeFrame then pulls the next picture packet through nextPacket,
 * nextPage and feed, which read the file in 4096-byte chunks, and converts the decoded planes with
 * TheoraColourConverter. rewind returns to the file's start for looping, and close frees whatever
 * is open.
 */
#include "platform/theoraplayer/TheoraStreamDecoder.h"

#include "platform/theoraplayer/TheoraColourConverter.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"

#include <cstring>
#include <vector>

namespace
{
// Bytes handed to the Ogg sync layer per read.
constexpr long kChunkBytes = 4096;
// Garbage tolerated before the first Ogg page before the file is called "not Ogg".
constexpr long kMaxLeadingGarbage = 65536;
// Largest picture side accepted; anything bigger is damage, not video.
constexpr unsigned kMaxSide = 16384;
// Tail read when counting frames: a page is at most 65307 bytes.
constexpr long kTailBytes = 131072;
}

TheoraStreamDecoder::TheoraStreamDecoder()
{
  ogg_sync_init(&mSync);
  // The stream is zeroed, not initialised; mStreamReady tells close whether a real stream was
  // copied in and must be cleared.
  std::memset(&mStream, 0, sizeof mStream);
  th_info_init(&mInfo);
  th_comment_init(&mComment);
}

TheoraStreamDecoder::~TheoraStreamDecoder()
{
  close();
  ogg_sync_clear(&mSync);
  th_info_clear(&mInfo);
  th_comment_clear(&mComment);
}

void TheoraStreamDecoder::close()
{
  // Every handle is nulled after freeing and mStreamReady reset, so a second close (open calls it
  // first, the destructor again) frees nothing twice.
  if (mDecoder)
    th_decode_free(mDecoder);
  mDecoder = nullptr;
  if (mSetup)
    th_setup_free(mSetup);
  mSetup = nullptr;
  if (mStreamReady)
    ogg_stream_clear(&mStream);
  mStreamReady = false;
  if (mFile)
    std::fclose(mFile);
  mFile = nullptr;
}

bool TheoraStreamDecoder::open(const std::string& path, std::string& error)
{
  close();
  mPath = path;
  mFile = std::fopen(path.c_str(), "rb");
  if (!mFile)
  {
    error = "video " + path + ": cannot be opened for reading";
    return false;
  }
  if (!readHeaders(error))
  {
    close();
    return false;
  }
  mDecoder = th_decode_alloc(&mInfo, mSetup);
  if (!mDecoder)
  {
    error = "video " + path + ": the Theora decoder refuses the stream's headers";
    close();
    return false;
  }
  // A stream without a frame rate gets 25; 30000/1001 gives 29.97.
  mFps = (mInfo.fps_numerator > 0 && mInfo.fps_denominator > 0)
           ? static_cast<double>(mInfo.fps_numerator) / mInfo.fps_denominator
           : 25.0;
  // Needs mDecoder for th_granule_frame, so it follows allocation; a failed count leaves
  // mNumFrames unchanged and open still succeeds.
  countFrames();
  return true;
}

bool TheoraStreamDecoder::readHeaders(std::string& error)
{
  int headers = 0;
  bool sawPage = false;
  long skipped = 0;
  ogg_page page;
  ogg_packet packet;
  while (headers < 3)
  {
    const long r = ogg_sync_pageseek(&mSync, &page);
    if (r < 0)
    {
      // A negative r is the count of bytes skipped, so this sums them; only bytes before the first
      // page count against the 65536-byte limit.
      skipped -= r;
      if (!sawPage && skipped > kMaxLeadingGarbage)
      {
        error = "video " + mPath + ": not an Ogg file";
        return false;
      }
      continue;
    }
    if (r == 0)
    {
      // r 0 means the sync layer needs more bytes; at the file's end the message says how far the
      // headers got.
      if (feed())
        continue;
      if (!sawPage)
        error = "video " + mPath + ": not an Ogg file";
      else if (!mStreamReady)
        error = "video " + mPath + ": has no Theora stream";
      else
        error = "video " + mPath + ": ends inside the Theora headers";
      return false;
    }
    sawPage = true;
    const int serial = ogg_page_serialno(&page);
    if (!mStreamReady)
    {
      // All beginning-of-stream pages come first; past them no Theora stream can start.
      if (!ogg_page_bos(&page))
      {
        error = "video " + mPath + ": has no Theora stream";
        return false;
      }
      // Each beginning-of-stream page is tried in a throwaway stream; one whose first packet is
      // not a Theora header (an audio stream's, say) is dropped.
      ogg_stream_state probe;
      ogg_stream_init(&probe, serial);
      ogg_stream_pagein(&probe, &page);
      if (ogg_stream_packetout(&probe, &packet) == 1 &&
          th_decode_headerin(&mInfo, &mComment, &mSetup, &packet) > 0)
      {
        mStream = probe;
        mStreamReady = true;
        mSerial = serial;
        headers = 1;
      }
      else
      {
        ogg_stream_clear(&probe);
        // A rejected packet may have filled parts of mInfo, so it is reset before the next stream
        // is tried.
        th_info_clear(&mInfo);
        th_info_init(&mInfo);
        continue;
      }
    }
    else if (serial == mSerial)
    {
      // Pages of other streams are not fed in.
      ogg_stream_pagein(&mStream, &page);
    }
    while (headers < 3)
    {
      const int pr = ogg_stream_packetout(&mStream, &packet);
      if (pr == 0)
        break;
      // A hole in the header packets (pr < 0) fails like a header libtheora rejects.
      const int hr = pr < 0 ? -1 : th_decode_headerin(&mInfo, &mComment, &mSetup, &packet);
      if (hr < 0)
      {
        error = "video " + mPath + ": damaged Theora header";
        return false;
      }
      if (hr == 0)
      {
        error = "video " + mPath + ": picture data starts before the Theora headers end";
        return false;
      }
      ++headers;
    }
  }
  // The picture rectangle must lie inside the coded frame because writePicture reads the planes
  // from pic_x, pic_y on: pic_x 8 with width 640 needs frame_width of at least 648.
  if (mInfo.pic_width == 0 || mInfo.pic_height == 0 || mInfo.pic_width > kMaxSide ||
      mInfo.pic_height > kMaxSide || mInfo.pic_x + mInfo.pic_width > mInfo.frame_width ||
      mInfo.pic_y + mInfo.pic_height > mInfo.frame_height || mInfo.pixel_fmt == TH_PF_RSVD)
  {
    error = "video " + mPath + ": unusable picture size " + std::to_string(mInfo.pic_width) + "x" +
            std::to_string(mInfo.pic_height);
    return false;
  }
  return true;
}

void TheoraStreamDecoder::countFrames()
{
  // The last page of the stream carries the granule position of the last frame.
  const long resume = std::ftell(mFile);
  // The position is restored at the end because the next feed reads from it; the header pages
  // already read are held in mSync.
  if (resume < 0 || std::fseek(mFile, 0, SEEK_END) != 0)
    return;
  const long size = std::ftell(mFile);
  // Only the last 131072 bytes are read, two largest pages' worth, so the last whole page lies
  // inside; a 10000-byte file is read whole.
  const long start = size > kTailBytes ? size - kTailBytes : 0;
  std::vector<char> tail(static_cast<std::size_t>(size - start));
  if (std::fseek(mFile, start, SEEK_SET) == 0 && std::fread(tail.data(), 1, tail.size(), mFile) == tail.size())
  {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(tail.size()));
    std::memcpy(buffer, tail.data(), tail.size());
    ogg_sync_wrote(&sync, static_cast<long>(tail.size()));
    ogg_page page;
    ogg_int64_t last = -1;
    // A private sync state keeps mSync untouched; negative results skip bytes such as the partial
    // page the tail starts in, and 0 means no whole page remains.
    for (long r; (r = ogg_sync_pageseek(&sync, &page)) != 0;)
    {
      // Pages of other streams and pages with granule -1 (no packet ends on them) are passed over;
      // the last one left wins.
      if (r > 0 && ogg_page_serialno(&page) == mSerial && ogg_page_granulepos(&page) >= 0)
        last = ogg_page_granulepos(&page);
    }
    ogg_sync_clear(&sync);
    if (last >= 0)
    {
      // The granule maps to the zero-based index of the last frame, so index 299 gives 300 frames.
      const ogg_int64_t frame = th_granule_frame(mDecoder, last);
      if (frame >= 0)
        mNumFrames = static_cast<unsigned long>(frame) + 1;
    }
  }
  std::fseek(mFile, resume, SEEK_SET);
}

bool TheoraStreamDecoder::feed()
{
  char* buffer = ogg_sync_buffer(&mSync, kChunkBytes);
  if (!buffer)
    return false;
  // A short read at the file's end is still handed on; only a read of 0 bytes ends the input.
  const std::size_t n = std::fread(buffer, 1, kChunkBytes, mFile);
  if (n == 0)
    return false;
  ogg_sync_wrote(&mSync, static_cast<long>(n));
  return true;
}

bool TheoraStreamDecoder::nextPage(ogg_page& page)
{
  for (;;)
  {
    const int r = ogg_sync_pageout(&mSync, &page);
    if (r == 1)
    {
      if (ogg_page_serialno(&page) == mSerial)
      {
        ogg_stream_pagein(&mStream, &page);
        return true;
      }
      continue;
    }
    if (r < 0)
      continue;  // resynchronised past damaged bytes
    if (!feed())
      return false;
  }
}

bool TheoraStreamDecoder::nextPacket(ogg_packet& packet)
{
  ogg_page page;
  for (;;)
  {
    const int r = ogg_stream_packetout(&mStream, &packet);
    if (r == 1)
    {
      // Header packets (top bit set) come round again after a rewind; picture packets never have it.
      if (packet.bytes > 0 && (packet.packet[0] & 0x80))
        continue;
      return true;
    }
    if (r < 0)
      continue;  // a hole in the data: the packets after it still decode
    if (!nextPage(page))
      return false;
  }
}

bool TheoraStreamDecoder::decodeFrame(TheoraVideoFrame& frame, TheoraOutputMode mode)
{
  if (!mDecoder)
    return false;
  ogg_packet packet;
  if (!nextPacket(packet))
    return false;
  ogg_int64_t granule = 0;
  const int r = th_decode_packetin(mDecoder, &packet, &granule);
  // Only r 0 is a new picture; once one has decoded, mHaveImage stays true, even across rewind.
  if (r == 0)
    mHaveImage = true;
  // A duplicate frame or a damaged packet repeats the last picture so the
  // frame count, and with it the timing, stays right.
  if (mHaveImage)
  {
    writePicture(frame, mode);
  }
  else
  {
    // Before any picture has decoded, the frame is filled with opaque black, which is black in
    // every output mode.
    for (int row = 0; row < frame.getHeight(); ++row)
    {
      unsigned char* p = frame.getBuffer() + row * frame.getStride();
      for (int col = 0; col < frame.getWidth(); ++col, p += 4)
      {
        p[0] = p[1] = p[2] = 0;
        p[3] = 0xFF;
      }
    }
  }
  return true;
}

void TheoraStreamDecoder::writePicture(TheoraVideoFrame& frame, TheoraOutputMode mode)
{
  th_ycbcr_buffer buffer;
  // Without decoder output the frame keeps whatever it held.
  if (th_decode_ycbcr_out(mDecoder, buffer) != 0)
    return;
  TheoraColourConverter::Planes planes;
  for (int i = 0; i < 3; ++i)
  {
    planes.data[i] = buffer[i].data;
    planes.stride[i] = buffer[i].stride;
  }
  // 4:4:4 has full chroma, 4:2:2 halves it across only (xShift 1, yShift 0), 4:2:0 halves it both
  // ways.
  planes.xShift = mInfo.pixel_fmt == TH_PF_444 ? 0 : 1;
  planes.yShift = mInfo.pixel_fmt == TH_PF_420 ? 1 : 0;
  TheoraColourConverter::convert(planes, static_cast<int>(mInfo.pic_x), static_cast<int>(mInfo.pic_y),
                                 frame.getWidth(), frame.getHeight(), mode, frame.getBuffer(),
                                 frame.getStride());
}

void TheoraStreamDecoder::rewind()
{
  if (!mFile || !mDecoder)
    return;
  // The header packets come round again and nextPacket drops them by their top bit; the granule
  // position is set to 0 for the frames from the start.
  std::fseek(mFile, 0, SEEK_SET);
  ogg_sync_reset(&mSync);
  ogg_stream_reset(&mStream);
  ogg_int64_t granule = 0;
  th_decode_ctl(mDecoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof granule);
}
