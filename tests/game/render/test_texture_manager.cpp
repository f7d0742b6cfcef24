// Texture managers: search order by folder and extension, the "default" fallback,
// variants by suffix, folder registration and whole-folder loading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game/render/ITextureManager.h"
#include "game/render/ParticleTextureManager.h"
#include "game/render/TextureManager.h"
#include "tests/game/render/RenderTestDevice.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace gfxtest;

namespace {

// registerPaths adds nothing, so the only search paths are the ones a test adds; the destructor
// releases the loaded textures when the test body ends, before TearDown.
class FolderTextureManager : public ITextureManager {
 public:
  void registerPaths() override {}
  ~FolderTextureManager() override { releaseAll(); }
};

class TextureManagerTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    // mkdtemp fills in the X's in place, giving each test its own root.
    char tmpl[] = "/tmp/nerith_texmgr_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = std::string(tmpl) + "/";
    a = root + "a/";
    b = root + "b/";
    // Makes a/sub/deeper, b and a/.hidden; the hidden folder must not show up when subfolders are
    // added.
    ASSERT_EQ(std::system(("mkdir -p " + a + "sub/deeper " + b + " " + a + ".hidden").c_str()), 0);
  }
  void TearDown() override {
    RenderDeviceTest::TearDown();
    std::system(("rm -rf " + root).c_str());
  }
  /// A 1x1 image whose red channel tells which file it came from.
  static void image(const std::string& path, uint8_t red) {
    const uint8_t px[4] = {red, 0, 0, 255};
    // Takes the last four characters as the extension, so a path must end in a three-letter one.
    const std::string ext = path.substr(path.size() - 4);
    if (ext == ".png") {
      stbi_write_png(path.c_str(), 1, 1, 4, px, 4);
    } else if (ext == ".bmp") {
      // Three components: only the red, green and blue bytes of `px` are written.
      stbi_write_bmp(path.c_str(), 1, 1, 3, px);
    } else {  // .dds, 32-bit ARGB
      // A 128-byte header followed by one 4-byte pixel; each field pair is a byte offset and the
      // 32-bit value copied there.
      uint8_t d[132] = {'D', 'D', 'S', ' '};
      const uint32_t fields[][2] = {{4, 124}, {8, 0x1007}, {12, 1}, {16, 1}, {76, 32}, {80, 0x41}, {88, 32},
                                    {92, 0xFF0000}, {96, 0xFF00}, {100, 0xFF}, {104, 0xFF000000u}, {108, 0x1000}};
      for (const auto& f : fields) std::memcpy(d + f[0], &f[1], 4);
      const uint32_t argb = 0xFF000000u | (uint32_t(red) << 16);
      std::memcpy(d + 128, &argb, 4);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(d), sizeof d);
    }
  }
  // Returns -1 for a null texture, otherwise the red byte of the top-left texel; the surface from
  // GetSurfaceLevel carries a reference, hence the Release.
  static int redOf(Texture* t) {
    if (!t) return -1;
    Surface* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    const int r = int((argbAt(s, 0, 0) >> 16) & 0xFF);
    s->Release();
    return r;
  }
  std::string root, a, b;
};

// rock gives 20 because folder a is searched before b and .bmp before .dds; moss is found only in
// the second folder; with the default allowed, a missing name gets a's default (50), since a comes
// first. Adding a a second time is ignored, leaving two paths.
TEST_F(TextureManagerTest, SearchOrderByFolderThenExtensionWithDefaultFallback) {
  image(a + "rock.dds", 10);
  image(a + "rock.bmp", 20);  // .bmp comes before .dds
  image(b + "rock.png", 30);
  image(b + "moss.png", 40);  // only in the later folder
  image(a + "default.png", 50);
  image(b + "default.png", 60);
  image(b + "sign_es.png", 70);
  image(a + "sign.png", 80);
  FolderTextureManager m;
  m.addSearchPath(a);
  m.addSearchPath(b);
  m.addSearchPath(a);
  EXPECT_EQ(m.searchPaths().size(), 2u);
  struct Case {
    const char* name;
    bool useDefault;
    int red;  // -1: none
  } cases[] = {
      {"rock", true, 20}, {"moss", true, 40}, {"missing", false, -1}, {"missing", true, 50}, {"missing", true, 50},
  };
  for (const Case& c : cases) EXPECT_EQ(redOf(m.getTexture(c.name, c.useDefault)), c.red) << c.name;
  // Textures are cached by name, so both calls return the same pointer.
  EXPECT_EQ(m.getTexture("rock", true), m.getTexture("rock", false));  // shared, one texture per name
  // "sign_es" exists and gives 70; for "fr" the lookup falls back to "sign" (80), and with neither
  // name present it falls back to the default (50).
  EXPECT_EQ(redOf(m.getTextureVariant("sign", "es")), 70);
  EXPECT_EQ(redOf(m.getTextureVariant("sign", "fr")), 80);
  EXPECT_EQ(redOf(m.getTextureVariant("nothing", "fr")), 50);
  EXPECT_EQ(m.size(), 5u);  // rock, moss, default, sign_es, sign
  m.releaseAll();
  EXPECT_EQ(m.size(), 0u);
}

TEST_F(TextureManagerTest, WithoutADefaultAMissingNameGivesNothing) {
  FolderTextureManager m;
  m.addSearchPath(a);
  EXPECT_EQ(m.getTexture("missing", true), nullptr);
}

TEST_F(TextureManagerTest, FoldersAndWholeFolderLoading) {
  image(a + "sub/deeper/leaf.png", 1);
  image(a + "one.png", 2);
  // The file's name is cut at ".tga", so it is stored as "two.tga" and a lookup of "two" finds
  // nothing.
  image(a + "two.tga.bmp", 3);  // listed as "two.tga": the first extension found in the name is cut
  FolderTextureManager m;
  m.addSearchPath(a);
  m.addSubfolders(a);
  // Subfolders are added depth first after `a`, and the dot folder is skipped.
  ASSERT_EQ(m.searchPaths().size(), 3u);  // a, a/sub/deeper, a/sub (depth first, "." skipped)
  EXPECT_EQ(m.searchPaths()[1], a + "sub/deeper/");
  EXPECT_EQ(m.searchPaths()[2], a + "sub/");
  // loadAll loads the images in every search path, so "leaf" is found in the deepest folder.
  m.loadAll();
  EXPECT_EQ(redOf(m.getTexture("leaf", false)), 1);
  EXPECT_EQ(redOf(m.getTexture("one", false)), 2);
  EXPECT_EQ(m.getTexture("two", false), nullptr);
}

TEST(TextureManagerKinds, RootsAndRegisteredFolders) {
  EXPECT_EQ(TextureManager::get().searchPaths(), std::vector<std::string>{"data/texture/"});
  // On this singleton, registerPaths leaves the single root as the only path.
  TextureManager::get().registerPaths();
  EXPECT_EQ(TextureManager::get().searchPaths().size(), 1u);
  EXPECT_EQ(ParticleTextureManager::get().searchPaths(),
            (std::vector<std::string>{"data/particles/texture/", "data/particles/gui_texture/"}));
}

}  // namespace
