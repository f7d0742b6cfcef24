/*
 * Encodes BGRX pictures into an Ogg Theora file written as path plus .tmp and renamed onto path by
 * close. open checks the size, sets up the encoder, writes the header pages and fills three padded
 * YCbCr planes. writeFrame converts each picture into those planes and submits it, pulling the
 * previous frame's packets first, so close can pull the final one as the last. fail records the
 * message and releases encoder, stream and file.
 */
#include "tools/videogen/TheoraClipWriter.h"

#include <cstdio>

namespace
{
inline unsigned char clampByte(int v)
{
  return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
}

TheoraClipWriter::~TheoraClipWriter()
{
  release();
  // mTempPath is cleared only after a successful rename, so a failed or unclosed clip leaves no
  // temporary file.
  if (!mTempPath.empty())
    std::remove(mTempPath.c_str());
}

void TheoraClipWriter::release()
{
  if (mEncoder)
  {
    th_encode_free(mEncoder);
    // open clears the info itself when allocation fails, so it is cleared here only alongside a
    // live encoder.
    th_info_clear(&mInfo);
  }
  mEncoder = nullptr;
  if (mStreamReady)
    ogg_stream_clear(&mStream);
  mStreamReady = false;
  if (mFile)
    std::fclose(mFile);
  mFile = nullptr;
}

bool TheoraClipWriter::fail(const std::string& message)
{
  mError = "video " + mPath + ": " + message;
  release();
  return false;
}

bool TheoraClipWriter::open(const std::string& path, const Settings& settings)
{
  release();
  mPath = path;
  mTempPath = path + ".tmp";
  mPending = false;
  // The OR of both sizes is odd when either is, so 641x360 is rejected; 4:2:0 chroma needs even
  // sizes.
  if (settings.width <= 0 || settings.height <= 0 || (settings.width | settings.height) & 1)
    return fail("picture size must be even and positive");
  mFile = std::fopen(mTempPath.c_str(), "wb");
  if (!mFile)
    return fail("cannot be written");

  th_info_init(&mInfo);
  // Rounded up to multiples of 16: 640x360 gives a 640x368 frame.
  mInfo.frame_width = (settings.width + 15) & ~15;
  mInfo.frame_height = (settings.height + 15) & ~15;
  mInfo.pic_width = settings.width;
  mInfo.pic_height = settings.height;
  // Even offsets keep each 2x2 chroma block inside the picture.
  mInfo.pic_x = settings.centrePicture ? ((mInfo.frame_width - settings.width) / 2) & ~1u : 0;
  // For 320x180 centred: the frame is 320x192, so pic_x is 0 and pic_y is (192 - 180) / 2 = 6.
  mInfo.pic_y = settings.centrePicture ? ((mInfo.frame_height - settings.height) / 2) & ~1u : 0;
  mInfo.colorspace = TH_CS_UNSPECIFIED;
  mInfo.pixel_fmt = TH_PF_420;
  mInfo.fps_numerator = settings.fpsNumerator;
  mInfo.fps_denominator = settings.fpsDenominator;
  mInfo.aspect_numerator = 1;
  mInfo.aspect_denominator = 1;
  mInfo.target_bitrate = 0;
  mInfo.quality = settings.quality;
  mEncoder = th_encode_alloc(&mInfo);
  if (!mEncoder)
  {
    th_info_clear(&mInfo);
    return fail("the Theora encoder refuses these settings");
  }
  ogg_uint32_t interval = static_cast<ogg_uint32_t>(settings.keyframeInterval);
  th_encode_ctl(mEncoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof interval);

  ogg_stream_init(&mStream, 0x7E0A1);
  mStreamReady = true;
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  // The first header goes alone on the first page; the others end on a page boundary.
  int r = th_encode_flushheader(mEncoder, &comment, &packet);
  // flushheader returns a positive value per packet, 0 once all headers are out and a negative
  // value on error.
  bool ok = r > 0;
  if (ok)
  {
    ogg_stream_packetin(&mStream, &packet);
    ok = writePages();
  }
  while (ok && (r = th_encode_flushheader(mEncoder, &comment, &packet)) > 0)
    ogg_stream_packetin(&mStream, &packet);
  th_comment_clear(&comment);
  if (!ok || r < 0 || !writePages())
    return fail("cannot write the Theora headers");

  // Y starts at 16 and chroma at 128, video-range black; writeFrame only overwrites the picture
  // area, so the padding keeps these values.
  for (int i = 0; i < 3; ++i)
  {
    const int w = i == 0 ? mInfo.frame_width : mInfo.frame_width / 2;
    const int h = i == 0 ? mInfo.frame_height : mInfo.frame_height / 2;
    mPlanes[i].assign(static_cast<std::size_t>(w) * h, i == 0 ? 16 : 128);
  }
  return true;
}

bool TheoraClipWriter::writePages()
{
  ogg_page page;
  // The flush pushes out every buffered packet, even into a part-filled page; a short write is a
  // failure.
  while (ogg_stream_flush(&mStream, &page))
  {
    if (std::fwrite(page.header, 1, page.header_len, mFile) != static_cast<std::size_t>(page.header_len) ||
        std::fwrite(page.body, 1, page.body_len, mFile) != static_cast<std::size_t>(page.body_len))
      return false;
  }
  return true;
}

bool TheoraClipWriter::drain(bool last)
{
  // mPending marks a frame submitted but not yet pulled; with last set, the encoder marks its
  // packet as the end of the stream.
  if (!mPending)
    return true;
  mPending = false;
  ogg_packet packet;
  int r;
  while ((r = th_encode_packetout(mEncoder, last ? 1 : 0, &packet)) > 0)
    ogg_stream_packetin(&mStream, &packet);
  // One page per frame: a cut or damaged file loses only the frames it touches.
  return r == 0 && writePages();
}

bool TheoraClipWriter::writeFrame(const unsigned char* bgrx, int stride)
{
  if (!mEncoder)
    return false;
  // The previous frame's packets are pulled only now, once it is known not to be the last.
  if (!drain(false))
    return fail("cannot write a frame");
  const int fw = static_cast<int>(mInfo.frame_width);
  const int cw = fw / 2;
  const int px = static_cast<int>(mInfo.pic_x);
  const int py = static_cast<int>(mInfo.pic_y);
  const int w = static_cast<int>(mInfo.pic_width);
  const int h = static_cast<int>(mInfo.pic_height);
  // BT.601 video range, the inverse of the player's conversion; chroma from the
  // average of each 2x2 block.
  for (int y = 0; y < h; y += 2)
  {
    for (int x = 0; x < w; x += 2)
    {
      // Sizes and offsets are even, so each 2x2 block lies in the picture; white gives Y = ((220 *
      // 255 + 128) >> 8) + 16 = 235 and Cb = Cr = 128.
      int rs = 0, gs = 0, bs = 0;
      for (int dy = 0; dy < 2; ++dy)
      {
        for (int dx = 0; dx < 2; ++dx)
        {
          const unsigned char* p = bgrx + (y + dy) * stride + (x + dx) * 4;
          const int r = p[2], g = p[1], b = p[0];
          mPlanes[0][(py + y + dy) * fw + px + x + dx] =
            clampByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
          rs += r;
          gs += g;
          bs += b;
        }
      }
      // Rounds each sum of four to the nearest average.
      rs = (rs + 2) / 4;
      gs = (gs + 2) / 4;
      bs = (bs + 2) / 4;
      const int ci = ((py + y) / 2) * cw + (px + x) / 2;
      mPlanes[1][ci] = clampByte(((-38 * rs - 74 * gs + 112 * bs + 128) >> 8) + 128);
      mPlanes[2][ci] = clampByte(((112 * rs - 94 * gs - 18 * bs + 128) >> 8) + 128);
    }
  }
  th_ycbcr_buffer buffer;
  for (int i = 0; i < 3; ++i)
  {
    buffer[i].width = i == 0 ? fw : cw;
    buffer[i].height = i == 0 ? static_cast<int>(mInfo.frame_height) : static_cast<int>(mInfo.frame_height) / 2;
    buffer[i].stride = buffer[i].width;
    buffer[i].data = mPlanes[i].data();
  }
  if (th_encode_ycbcr_in(mEncoder, buffer) != 0)
    return fail("the encoder refuses a frame");
  mPending = true;
  return true;
}

bool TheoraClipWriter::close()
{
  if (!mEncoder)
    return false;
  if (!drain(true) || !writePages())
    return fail("cannot write the last frame");
  // release closes the file without checking, so buffered write errors are caught by this flush
  // first.
  const bool flushed = std::fflush(mFile) == 0;
  release();
  if (!flushed || std::rename(mTempPath.c_str(), mPath.c_str()) != 0)
  {
    mError = "video " + mPath + ": cannot move the finished file into place";
    return false;
  }
  mTempPath.clear();
  return true;
}
