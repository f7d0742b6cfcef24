// An effect file pulls other effect files in with `#include "file.fx"`, looked
// up beside the including file; each file comes in once, and a missing one is
// refused with the line that names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/effect/EffectFactory.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

class EffectInclude : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = gfxtest::makeDevice(16, 8);
    ASSERT_NE(dev, nullptr);
    char tmpl[] = "/tmp/nerith_fxinc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/parts").c_str()), 0);
  }
  void TearDown() override {
    if (fx) fx->Release();
    if (dev) dev->Release();
    std::system(("rm -rf " + dir).c_str());
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  HRESULT load(const std::string& path, std::string* error) {
    TextBuffer* errors = nullptr;
    const HRESULT hr = EffectFactory::createFromFile(dev, path, &fx, &errors);
    if (errors) {
      *error = static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    return hr;
  }
  Device* dev = nullptr;
  Effect* fx = nullptr;
  std::string dir;
};

const char* kMain = R"([common]
uniform float scale;

[vertex vs_quad]
layout(location = POSITION0) in vec3 pos;
void main() { gl_Position = vec4(pos, 1.0); }

#include "parts/lit.fx"
  #include "parts/lit.fx"
)";

// Includes itself and the main file: neither comes in a second time.
const char* kLit = R"(#include "lit.fx"
[common]
uniform float tint;

[fragment fs_lit]
void main() { oColor0 = vec4(scale * tint); }

[technique tech_lit]
pass p0
  vertex = vs_quad
  fragment = fs_lit
)";

TEST_F(EffectInclude, IncludedSectionsJoinTheEffectOnce) {
  write("parts/lit.fx", kLit);
  std::string error;
  ASSERT_EQ(load(write("main.fx", kMain), &error), D3D_OK) << error;
  EXPECT_NE(fx->GetTechniqueByName("tech_lit"), nullptr);
  EXPECT_NE(fx->GetParameterByName(nullptr, "tint"), nullptr);
  EXPECT_NE(fx->GetParameterByName(nullptr, "scale"), nullptr);
}

TEST_F(EffectInclude, PrecompiledTextWithIncludesLoadsTheSame) {
  write("parts/lit.fx", kLit);
  std::string error;
  ASSERT_EQ(load(write("main.fx", kMain), &error), D3D_OK) << error;
  const std::string compiled = dir + "/main.compfx";
  ASSERT_TRUE(EffectFactory::writeCompiled(*fx, kMain, dev->rendererString(), compiled, &error)) << error;
  fx->Release();
  fx = nullptr;
  ASSERT_EQ(load(compiled, &error), D3D_OK) << error;
  EXPECT_NE(fx->GetTechniqueByName("tech_lit"), nullptr);
}

TEST_F(EffectInclude, MissingIncludeIsRefusedWithItsLine) {
  std::string error;
  EXPECT_TRUE(FAILED(load(write("main.fx", "[common]\nuniform float a;\n#include \"nowhere.fx\"\n"), &error)));
  EXPECT_NE(error.find("main.fx:3"), std::string::npos) << error;
  EXPECT_NE(error.find("nowhere.fx"), std::string::npos) << error;
  EXPECT_EQ(fx, nullptr);
}

// A fault inside an included file is named by that file and its own line, both
// for the effect's sections and for the shader compiler's messages.
TEST_F(EffectInclude, AFaultInAnIncludedFileNamesThatFileAndLine) {
  struct Case {
    const char* lit;   // parts/lit.fx
    const char* where;  // expected in the message
  };
  const Case cases[] = {
      {"[common]\nuniform float tint;\n[technique t]\npass p0\n  vertex = vs_quad\n  bogus_state = 1\n",
       "parts/lit.fx:6: unknown render state"},
      {"[common]\nuniform float tint;\n\n[fragment fs_lit]\nvoid main() { oColor0 = vec4(undeclared); }\n"
       "[technique tech_lit]\npass p0\n  vertex = vs_quad\n  fragment = fs_lit\n",
       "parts/lit.fx:5("},
  };
  for (const Case& c : cases) {
    write("parts/lit.fx", c.lit);
    std::string error;
    EXPECT_TRUE(FAILED(load(write("main.fx", kMain), &error)));
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
    if (fx) fx->Release();
    fx = nullptr;
  }
}

// A file that is empty or ends cut short (a copy that stopped, a failed write) is
// named with its own line and what it ends in; the effect is built from what there
// is, so an intact file says nothing and a cut that breaks nothing still loads.
TEST_F(EffectInclude, AFileEmptyOrCutShortIsNamedWithItsLine) {
  const std::string main = std::string(kMain) + "[fragment fs_own]\nvoid main() { oColor0 = vec4(1.0); }\n" +
                           "[technique tech_own]\npass p0\n  vertex = vs_quad\n  fragment = fs_own\n";
  struct Case {
    const char* lit;    // parts/lit.fx
    const char* fault;  // the one fault reported, or "" for none
    bool loads;
  };
  const Case cases[] = {
      {"[common]\nuniform float tint; // {\nfloat f() { return 1.0; } /* } */\n", "", true},
      {"", "parts/lit.fx:1: the file is empty", true},
      {" \n\t\n", "parts/lit.fx:1: the file is empty", true},
      {"[common]\nuniform float tint;\n// the next fun",
       "parts/lit.fx:3: the file ends mid-line in [common]; it looks cut short", true},
      {"[common]\nuniform float tint;\nfloat next = fun", "parts/lit.fx:3: the file ends mid-line in [common]", false},
      // A whole last line without its line break, as some editors leave a file, is no cut.
      {"[common]\nuniform float tint;", "", true},
      {"[technique tech_lit]\npass p0\n  vertex = vs_quad\n  fragment = fs_own", "", true},
      {"[common]\nfloat f() {\n  return 1.0;\n", "parts/lit.fx:3: the file ends inside a { } block in [common]", false},
      {"[common]\n/* what the\nnext function\n", "parts/lit.fx:3: the file ends inside a comment in [common]", false},
      // No pass uses the stage, so nothing compiles it.
      {"[fragment fs_lit]\nvoid main() {\n  oColor0 = vec4(1",
       "parts/lit.fx:3: the file ends mid-line, inside a { } block in [fragment fs_lit]", true},
      {"[technique tech_lit]\npass p0\n  vertex = vs_quad\n  fragm",
       "parts/lit.fx:4: the file ends mid-line in [technique tech_lit]", false},
  };
  for (const Case& c : cases) {
    write("parts/lit.fx", c.lit);
    std::vector<std::string> faults;
    TextBuffer* errors = nullptr;
    const HRESULT hr = EffectFactory::createFromFile(dev, write("main.fx", main), &fx, &errors, &faults);
    const std::string why = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    EXPECT_EQ(SUCCEEDED(hr), c.loads) << c.lit << "\n" << why;
    if (*c.fault == '\0') {
      EXPECT_TRUE(faults.empty()) << c.lit << "\n" << (faults.empty() ? "" : faults[0]);
    } else {
      ASSERT_EQ(faults.size(), 1u) << c.lit;
      EXPECT_EQ(faults[0].find(dir + "/" + c.fault), 0u) << faults[0];
    }
    if (fx) fx->Release();
    fx = nullptr;
  }
}

TEST_F(EffectInclude, IncludeWithoutQuotedNameIsRefused) {
  std::string error;
  EXPECT_TRUE(FAILED(load(write("main.fx", "[common]\n#include nowhere.fx\n"), &error)));
  EXPECT_NE(error.find("main.fx:2"), std::string::npos) << error;
}

}  // namespace
