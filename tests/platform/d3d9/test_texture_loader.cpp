// Image files to textures: DDS (DXT1 with mips, cube maps, refusals of bad files),
// PNG through stb_image, and the debug font.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/d3d9/DdsImage.h"
#include "platform/d3d9/Font.h"
#include "platform/d3d9/GlProgram.h"
#include "platform/d3d9/ShaderPrelude.h"
#include "platform/d3d9/TextureLoader.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace gfxtest;

namespace {

// Copies x into v at the given offset in host byte order, which matches the little-endian DDS
// layout on little-endian hosts; memcpy checks no bounds, so v must already hold at + 4 bytes.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

/// A DDS header: fourcc != 0 gives a compressed format, else 32-bit ARGB.
std::vector<uint8_t> ddsHeader(uint32_t w, uint32_t h, uint32_t mips, uint32_t fourcc, bool cube) {
  // 128 bytes: the 4-byte magic and the 124-byte header whose size is written at offset 4; every
  // field not written below stays zero.
  std::vector<uint8_t> d(128, 0);
  std::memcpy(d.data(), "DDS ", 4);
  put32(d, 4, 124);
  // The extra 0x20000 flag is set only when more than one level is declared, so an 8x8 header with
  // 2 mips gets 0x21007 and a single-level one 0x1007.
  put32(d, 8, 0x1007 | (mips > 1 ? 0x20000u : 0u));
  put32(d, 12, h);
  put32(d, 16, w);
  put32(d, 28, mips);
  put32(d, 76, 32);
  // A non-zero fourcc marks the format as compressed and names it at offset 84; callers pass
  // D3DFMT_DXT1 directly, which works because that D3D9 format value is itself the fourcc 'DXT1'.
  if (fourcc) {
    put32(d, 80, 0x4);
    put32(d, 84, fourcc);
  } else {
    // Uncompressed: 32 bits a pixel with alpha in the top byte, then red, green and blue, so a
    // D3DCOLOR stored little-endian is one pixel, as the cube test relies on.
    put32(d, 80, 0x41);
    put32(d, 88, 32);
    put32(d, 92, 0xFF0000);
    put32(d, 96, 0xFF00);
    put32(d, 100, 0xFF);
    put32(d, 104, 0xFF000000);
  }
  put32(d, 108, 0x1000);
  // Cube flag plus all six face bits; the refusal test overwrites this field to leave a single
  // face.
  if (cube) put32(d, 112, 0x200 | 0xFC00);
  return d;
}

// Second colour and every index bit are zero, so the 4x4 block is flat; colours are RGB565, so
// 0xF800 is red, 0x07E0 green, 0x001F blue, 0xFFFF white.
void appendDxt1Block(std::vector<uint8_t>& d, uint16_t colour) {
  const uint8_t b[8] = {uint8_t(colour), uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0};  // all texels = colour0
  d.insert(d.end(), b, b + 8);
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The process id in the name keeps parallel runs of the test binary from overwriting each
  // other's files.
  const std::string path = "/tmp/nerith_tex_" + std::to_string(getpid()) + "_" + name;
  // The unnamed stream is closed, and so flushed, at the end of this statement, so the file is
  // complete before the path is returned; write failures go unreported.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Each test gets a fresh 8x8 device with depth testing and culling off, so a quad covers the
// target whatever its winding; the back buffer is held to read the drawn pixels.
class TextureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = makeDevice(8, 8);
    ASSERT_NE(dev, nullptr);
    dev->GetBackBuffer(0, 0, 0, &back);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void TearDown() override {
    // Every temporary path a test pushed is deleted here, even when an ASSERT ended the test
    // early, and before the device is released.
    for (const std::string& p : files) std::remove(p.c_str());
    if (back) back->Release();
    if (dev) dev->Release();
  }
  Device* dev = nullptr;
  Surface* back = nullptr;
  std::vector<std::string> files;
};

// 8x8 DXT1 with two levels: level 0 is 2x2 blocks of 8 bytes each (32 bytes), level 1 is 4x4
// texels, a single block.
TEST_F(TextureLoaderTest, Dxt1WithMipChainSamplesEachBlockAndLevel) {
  std::vector<uint8_t> d = ddsHeader(8, 8, 2, D3DFMT_DXT1, false);
  appendDxt1Block(d, 0xF800);  // red, top-left block
  appendDxt1Block(d, 0x07E0);  // green, top-right
  appendDxt1Block(d, 0x001F);  // blue, bottom-left
  appendDxt1Block(d, 0xFFFF);  // white, bottom-right
  appendDxt1Block(d, 0xFFE0);  // level 1: yellow
  files.push_back(writeTemp("dxt1.dds", d));
  Texture* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(dev, files.back().c_str(), &t), D3D_OK);
  EXPECT_EQ(t->getFormat(), D3DFMT_DXT1);
  EXPECT_EQ(t->GetLevelCount(), 2u);
  dev->SetTexture(0, t);
  drawHalfPixelQuad(dev, 8, 8);
  const struct {
    int x, y;
    D3DCOLOR c;
  } expect[] = {{1, 1, 0xFFFF0000}, {6, 1, 0xFF00FF00}, {1, 6, 0xFF0000FF}, {6, 6, 0xFFFFFFFF}};
  // Pixels (1,1) and (6,6) sit two texels in from the edges, well inside one 4x4 block each, so
  // filtering at block borders cannot mix colours.
  for (const auto& e : expect) EXPECT_EQ(argbAt(back, e.x, e.y), e.c) << e.x << "," << e.y;
  dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  // The mip filter must be on for level selection to matter; 0xFFE0 in RGB565 is yellow, hence
  // 0xFFFFFF00.
  dev->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);  // start at level 1
  drawHalfPixelQuad(dev, 8, 8);
  EXPECT_EQ(argbAt(back, 1, 1), 0xFFFFFF00u);
  dev->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(TextureLoaderTest, CubeDdsFacesSampleInDirect3DOrientation) {
  // Each 2x2 face: top row one colour, bottom row another.
  std::vector<uint8_t> d = ddsHeader(2, 2, 1, 0, true);
  // Face f gets intensity 40*(f+1), from 40 for face 0 to 240 for face 5, so all six faces differ
  // and none overflows 255.
  for (uint32_t f = 0; f < 6; ++f) {
    const D3DCOLOR top = D3DCOLOR_ARGB(255, 40 * (f + 1), 0, 0), bottom = D3DCOLOR_ARGB(255, 0, 40 * (f + 1), 0);
    // Two top texels, then two bottom ones; each D3DCOLOR's bytes are copied as they lie in
    // memory, matching the ARGB masks of ddsHeader on a little-endian host.
    for (D3DCOLOR c : {top, top, bottom, bottom}) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
      d.insert(d.end(), p, p + 4);
    }
  }
  files.push_back(writeTemp("cube.dds", d));
  CubeTexture* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromFileA(dev, files.back().c_str(), &cube), D3D_OK);
  // Column f looks at face f; row 0 towards the face's top half, row 1 its bottom half.
  const char* fs = R"(
layout(binding = 0) uniform samplerCube cube;
const vec3 upper[6] = vec3[6](vec3(1, 0.5, 0), vec3(-1, 0.5, 0), vec3(0, 1, -0.5), vec3(0, -1, 0.5),
                              vec3(0, 0.5, 1), vec3(0, 0.5, -1));
const vec3 lower[6] = vec3[6](vec3(1, -0.5, 0), vec3(-1, -0.5, 0), vec3(0, 1, 0.5), vec3(0, -1, -0.5),
                              vec3(0, -0.5, 1), vec3(0, -0.5, -1));
void main() {
  int f = min(int(gl_FragCoord.x), 5);
  oColor0 = texture(cube, int(gl_FragCoord.y) == 0 ? upper[f] : lower[f]);
})";
  // Positions pass through untransformed; the fragment shader chooses the face by pixel column and
  // the half by pixel row.
  const char* vs = R"(
layout(location = POSITION0) in vec3 pos;
void main() { gl_Position = vec4(pos, 1.0); })";
  std::string log;
  const unsigned prog = GlProgram::link(ShaderPrelude::build(ShaderPrelude::Vertex, "", 1, vs, 1),
                                        ShaderPrelude::build(ShaderPrelude::Fragment, "", 1, fs, 1), &log);
  ASSERT_NE(prog, 0u) << log;
  dev->SetTexture(0, cube);
  dev->setProgram(prog);
  drawHalfPixelQuad(dev, 8, 8);
  // Unbinding the program after the draw leaves later draws on this device to the fixed pipeline.
  dev->setProgram(0);
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(argbAt(back, f, 0), D3DCOLOR_ARGB(255, 40 * (f + 1), 0, 0)) << "face " << f << " top";
    EXPECT_EQ(argbAt(back, f, 1), D3DCOLOR_ARGB(255, 0, 40 * (f + 1), 0)) << "face " << f << " bottom";
  }
  dev->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(TextureLoaderTest, PngKeepsRowOrderAndGetsAMipChain) {
  // The third pixel's alpha is 128, so reading 0x800000FF at (0,1) shows both that alpha survives
  // and that rows are not flipped.
  const uint8_t rgba[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 255, 255, 255, 255};
  const std::string path = "/tmp/nerith_tex_" + std::to_string(getpid()) + ".png";
  // Row stride 8 is 2 pixels of 4 bytes.
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, rgba, 8));
  files.push_back(path);
  std::string err;
  Texture* t = TextureLoader::loadTexture(dev, path, &err);
  ASSERT_NE(t, nullptr) << err;
  EXPECT_EQ(t->getFormat(), D3DFMT_A8R8G8B8);
  // A 2x2 image gives a 2x2 and a 1x1 level.
  EXPECT_EQ(t->GetLevelCount(), 2u);
  Surface* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  EXPECT_EQ(argbAt(s, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(argbAt(s, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(argbAt(s, 0, 1), 0x800000FFu);
  s->Release();
  t->Release();
}

TEST_F(TextureLoaderTest, BadFilesAreRefusedWithAReason) {
  // An 8x8 DXT1 level needs 4 blocks, 32 bytes; only 8 follow the header.
  std::vector<uint8_t> truncated = ddsHeader(8, 8, 1, D3DFMT_DXT1, false);
  appendDxt1Block(truncated, 0xF800);  // needs 4 blocks
  // The full chain of an 8x8 image has 4 levels (8, 4, 2, 1), so 9 is too many.
  std::vector<uint8_t> badMips = ddsHeader(8, 8, 9, D3DFMT_DXT1, false);
  std::vector<uint8_t> cubeFaces = ddsHeader(2, 2, 1, 0, true);
  put32(cubeFaces, 112, 0x200 | 0x0400);  // only +X
  std::vector<uint8_t> ati2 = ddsHeader(4, 4, 1, MAKEFOURCC('A', 'T', 'I', '2'), false);
  std::vector<uint8_t> huge = ddsHeader(1u << 20, 4, 1, 0, false);
  // 60 bytes do not reach the end of the 128-byte header.
  const std::vector<uint8_t> small = ddsHeader(4, 4, 1, 0, false);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated.dds", truncated, "truncated"},
      {"mips.dds", badMips, "exceeds the full chain"},
      {"faces.dds", cubeFaces, "six faces"},
      {"ati2.dds", ati2, "unsupported compression 'ATI2'"},
      {"huge.dds", huge, "bad size"},
      {"short.dds", std::vector<uint8_t>(small.begin(), small.begin() + 60), "too short"},
      {"garbage.png", std::vector<uint8_t>(40, 0x42), ""},
  };
  // An empty reason matches any message, so the garbage PNG is checked only for a failure that
  // names its path.
  for (const Case& c : cases) {
    files.push_back(writeTemp(c.name, c.bytes));
    std::string err;
    EXPECT_EQ(TextureLoader::loadTexture(dev, files.back(), &err), nullptr) << c.name;
    EXPECT_NE(err.find(files.back()), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
  }
  std::string err;
  EXPECT_EQ(TextureLoader::loadTexture(dev, "/nonexistent/x.png", &err), nullptr);
  EXPECT_NE(err.find("cannot open"), std::string::npos);
  files.push_back(writeTemp("flat.dds", ddsHeader(2, 2, 1, 0, false)));
  // A plain 2D DDS has no cube flags, so loading it as a cube is refused.
  EXPECT_EQ(TextureLoader::loadCubeTexture(dev, files.back(), &err), nullptr);  // 2D data, not a cube
}

TEST_F(TextureLoaderTest, DebugFontDrawsInsideItsRectangleAndLeavesStatesAlone) {
  Font* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev, 8, 4, 400, 1, FALSE, 1, 0, 0, 0, "Arial", &font), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  // 4 wide and 8 high, on the left half of the 8x8 target.
  RECT r = {0, 0, 4, 8};  // room for one glyph at most
  // D3DX DrawText returns the height of the drawn text, here one 8-pixel line.
  EXPECT_EQ(font->DrawTextA(nullptr, "MMMM", -1, &r, 0, 0xFFFFFFFF), 8);
  int lit = 0, litOutside = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The target was cleared to black, so a blue channel above 0x40 counts as lit by the white
      // text.
      const bool on = (argbAt(back, x, y) & 0xFF) > 0x40;
      (x < 4 ? lit : litOutside) += on ? 1 : 0;
    }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(litOutside, 0);
  // Starting values are the opposite of those expected, so the checks pass only if the reads
  // overwrite them.
  DWORD blend = 1, z = 0;
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  dev->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(z, 0u);  // as the fixture set it
  font->Release();
  std::string err;
  EXPECT_EQ(Font::create(dev, 20, "/nonexistent.ttf", &err), nullptr);
  EXPECT_NE(err.find("/nonexistent.ttf"), std::string::npos);
}

}  // namespace
