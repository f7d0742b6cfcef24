// Draws the menu's pictures into <folder>/: every picture covers the whole
// authored menu screen (1280 x 768, stored at half size) with transparent
// surroundings, so the menu places it by moving the whole sheet. Texts are
// drawn with a TrueType font; the words that change with the language go
// into <folder>/en/ and <folder>/es/ under <name>_<language>.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

constexpr int kW = 640;  // half of the authored 1280 x 768
constexpr int kH = 384;

struct Colour {
  float r, g, b, a;
};

struct Image {
  explicit Image(int width = kW, int height = kH) : w(width), h(height), px(size_t(width) * height * 4, 0.0f) {}
  int w, h;
  std::vector<float> px;
  void blend(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= w || y >= h || c.a <= 0.0f) return;
    float* p = &px[(y * w + x) * 4];
    const float a = c.a + p[3] * (1.0f - c.a);
    if (a <= 0.0f) return;
    p[0] = (c.r * c.a + p[0] * p[3] * (1.0f - c.a)) / a;
    p[1] = (c.g * c.a + p[1] * p[3] * (1.0f - c.a)) / a;
    p[2] = (c.b * c.a + p[2] * p[3] * (1.0f - c.a)) / a;
    p[3] = a;
  }
  void rect(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) blend(x, y, c);
  }
};

stbtt_fontinfo g_font;
std::vector<unsigned char> g_fontData;

// UTF-8 text to code points (the texts here are Latin-1 at most).
std::vector<int> codepoints(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      out.push_back(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      ++i;
    }
  }
  return out;
}

float textWidth(const std::string& s, float px) {
  const float scale = stbtt_ScaleForPixelHeight(&g_font, px);
  float w = 0.0f;
  for (int cp : codepoints(s)) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&g_font, cp, &adv, &lsb);
    w += adv * scale;
  }
  return w;
}

// Text with its top-left at (x, y), px pixels high; a soft shadow first so it reads on any background.
void text(Image& img, const std::string& s, float x, float y, float px, Colour c, bool shadow = true) {
  const float scale = stbtt_ScaleForPixelHeight(&g_font, px);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&g_font, &ascent, &descent, &gap);
  const int baseline = static_cast<int>(y + ascent * scale);
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    float pen = x;
    const int shift = pass == 0 ? 2 : 0;
    const Colour col = pass == 0 ? Colour{0, 0, 0, 0.6f * c.a} : c;
    for (int cp : codepoints(s)) {
      int w = 0, h = 0, xo = 0, yo = 0;
      unsigned char* bmp = stbtt_GetCodepointBitmap(&g_font, scale, scale, cp, &w, &h, &xo, &yo);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          Colour k = col;
          k.a *= bmp[j * w + i] / 255.0f;
          img.blend(static_cast<int>(pen) + xo + i + shift, baseline + yo + j + shift, k);
        }
      stbtt_FreeBitmap(bmp, nullptr);
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&g_font, cp, &adv, &lsb);
      pen += adv * scale;
    }
  }
}

void centred(Image& img, const std::string& s, float y, float px, Colour c) {
  text(img, s, (kW - textWidth(s, px)) * 0.5f, y, px, c);
}

// PNG, or TGA when the path ends in ".tga" (the particle textures).
bool write(const std::string& path, const Image& img) {
  std::vector<uint8_t> bytes(img.px.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(std::lround(std::clamp(img.px[i], 0.0f, 1.0f) * 255.0f));
  bool ok = false;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tga") == 0) {
    std::vector<tga::Texel> texels(bytes.size() / 4);
    for (size_t i = 0; i < texels.size(); ++i)
      texels[i] = {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
    ok = tga::write(path, img.w, img.h, texels);
  } else {
    const std::string tmp = path + ".tmp.png";
    ok = stbi_write_png(tmp.c_str(), img.w, img.h, 4, bytes.data(), img.w * 4) &&
         std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
  }
  if (!ok) std::fprintf(stderr, "menutextures: cannot write %s\n", path.c_str());
  return ok;
}

// Menu layout, in the stored half-size pixels: items in a column, the cursor on the first.
constexpr float kItemsY = 170.0f;
constexpr float kItemStep = 36.0f;  // 72 authored pixels
constexpr float kItemPx = 26.0f;
constexpr float kCursorLead = 30.0f;  // the cursor's arrow starts this far left of the items
constexpr float kSliderWidth = 150.0f;  // 300 authored pixels: the menu script's SLIDER_WIDTH
constexpr float kKnobHalf = 5.0f;
constexpr float kSliderGap = 28.0f;  // from the longest options label to the sliders
constexpr float kPanelMargin = 22.0f;

// Where the column and the sliders go, worked out from the words once the font is read.
// The options screen is the widest (label, gap, slider), so the column is placed for it
// to sit in the middle; every list shares the column, as one cursor sheet serves them all.
struct Layout {
  float itemsX = 0.0f;
  float sliderX = 0.0f;
};
Layout g_layout;
const Colour kItem{0.93f, 0.90f, 0.80f, 1.0f};
const Colour kGold{1.0f, 0.80f, 0.35f, 1.0f};

Image items(const std::vector<std::string>& words) {
  Image img;
  for (size_t i = 0; i < words.size(); ++i)
    text(img, words[i], g_layout.itemsX, kItemsY + kItemStep * i, kItemPx, kItem);
  return img;
}

Image menuBackground() {
  Image img;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float t = static_cast<float>(y) / kH;
      const float dx = (x - kW * 0.5f) / kW, dy = (y - kH * 0.35f) / kH;
      const float glow = std::exp(-(dx * dx + dy * dy) * 9.0f);
      img.blend(x, y, Colour{0.05f + 0.25f * glow, 0.06f + 0.18f * glow, 0.16f + 0.30f * glow * (1.0f - t), 1.0f});
    }
  // A range of hills along the bottom.
  for (int x = 0; x < kW; ++x) {
    const float h = 60.0f + 18.0f * std::sin(x * 0.021f) + 9.0f * std::sin(x * 0.057f + 1.3f);
    for (int y = kH - static_cast<int>(h); y < kH; ++y) img.blend(x, y, Colour{0.03f, 0.05f, 0.08f, 1.0f});
  }
  return img;
}

Image titleBackground() {
  Image img = menuBackground();
  centred(img, "NERITH", 40.0f, 84.0f, kGold);
  img.rect(170, 140, 470, 142, Colour{1.0f, 0.80f, 0.35f, 0.7f});
  return img;
}

Image cursor() {
  Image img;
  const float cy = kItemsY + kItemPx * 0.55f;
  for (int y = -9; y <= 9; ++y)
    for (int x = 0; x <= 14 - std::abs(y) * 14 / 9; ++x)
      img.blend(static_cast<int>(g_layout.itemsX - kCursorLead + x), static_cast<int>(cy + y), kGold);
  img.rect(static_cast<int>(g_layout.itemsX - 8), static_cast<int>(kItemsY + kItemPx + 4),
           static_cast<int>(g_layout.itemsX + 200), static_cast<int>(kItemsY + kItemPx + 6),
           Colour{1.0f, 0.80f, 0.35f, 0.8f});
  return img;
}

// A darkened sheet over the level with a panel for the pause items and for the
// options shown over the level: wide enough for the cursor, the words and the sliders
// with the knob at full, and tall enough for four rows with the cursor's line.
Image pauseBackground() {
  Image img;
  const int left = static_cast<int>(g_layout.itemsX - kCursorLead - kPanelMargin);
  const int right = static_cast<int>(std::ceil(g_layout.sliderX + kSliderWidth + kKnobHalf + kPanelMargin));
  const int top = 90;
  const int bottom = static_cast<int>(kItemsY + kItemStep * 3 + kItemPx + 6 + kPanelMargin);
  img.rect(0, 0, kW, kH, Colour{0.0f, 0.0f, 0.02f, 0.55f});
  img.rect(left, top, right, bottom, Colour{0.05f, 0.06f, 0.12f, 0.75f});
  img.rect(left, top, right, top + 2, Colour{1.0f, 0.80f, 0.35f, 0.8f});
  img.rect(left, bottom - 2, right, bottom, Colour{1.0f, 0.80f, 0.35f, 0.8f});
  return img;
}

Image heading(const std::string& word) {
  Image img;
  text(img, word, g_layout.itemsX - kCursorLead, 100.0f, 40.0f, kGold);
  return img;
}

// A volume slider track on an item's row (row counted from 0), to the right of the words.
Image sliderTrack(int row) {
  Image img;
  const int y = static_cast<int>(kItemsY + kItemStep * row + kItemPx * 0.5f);
  img.rect(static_cast<int>(g_layout.sliderX), y - 2, static_cast<int>(g_layout.sliderX + kSliderWidth), y + 2,
           Colour{0.8f, 0.8f, 0.8f, 0.8f});
  return img;
}
// The knob at the track's left end; the menu moves it right by the volume.
Image sliderKnob(int row) {
  Image img;
  const int y = static_cast<int>(kItemsY + kItemStep * row + kItemPx * 0.5f);
  img.rect(static_cast<int>(g_layout.sliderX - kKnobHalf), y - 9, static_cast<int>(g_layout.sliderX + kKnobHalf), y + 9,
           kGold);
  return img;
}

Image valueText(const std::string& word, int row) {
  Image img;
  text(img, word, g_layout.sliderX, kItemsY + kItemStep * row, kItemPx, kGold);
  return img;
}

Image solid(Colour c) {
  Image img;
  img.rect(0, 0, kW, kH, c);
  return img;
}

// An in-game help prompt: a dark rounded panel, the message in gold and a
// second line in white; the particle that shows it is twice as wide as high.
constexpr int kPromptW = 512;
constexpr int kPromptH = 256;
Image prompt(const std::string& first, const std::string& second) {
  Image img(kPromptW, kPromptH);
  for (int y = 0; y < kPromptH; ++y)
    for (int x = 0; x < kPromptW; ++x) {
      const float dx = std::max(0.0f, std::fabs(x + 0.5f - kPromptW * 0.5f) - (kPromptW * 0.5f - 40.0f));
      const float dy = std::max(0.0f, std::fabs(y + 0.5f - kPromptH * 0.5f) - (kPromptH * 0.5f - 40.0f));
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r > 36.0f) continue;
      const bool rim = r > 31.0f;
      img.blend(x, y, rim ? Colour{1.0f, 0.80f, 0.35f, 0.9f} : Colour{0.04f, 0.05f, 0.10f, 0.78f});
    }
  auto line = [&img](const std::string& s, float y, float px, Colour c) {
    float size = px;
    while (size > 12.0f && textWidth(s, size) > kPromptW - 60.0f) size -= 1.0f;
    text(img, s, (kPromptW - textWidth(s, size)) * 0.5f, y, size, c);
  };
  line(first, 70.0f, 40.0f, kGold);
  line(second, 140.0f, 30.0f, Colour{0.95f, 0.95f, 0.95f, 1.0f});
  return img;
}

struct Words {
  const char* lang;
  std::vector<std::string> title, options, pause;
  const char* optionsHeading;
  const char* pauseHeading;
  const char* language;
  const char* hint;
};

// The column centred for the options screen with its longest label in any language.
void layOut(const std::vector<std::string>& labels) {
  float longest = 0.0f;
  for (const std::string& label : labels) longest = std::max(longest, textWidth(label, kItemPx));
  const float width = kCursorLead + longest + kSliderGap + kSliderWidth + kKnobHalf;
  g_layout.itemsX = std::floor((kW - width) * 0.5f) + kCursorLead;
  g_layout.sliderX = std::ceil(g_layout.itemsX + longest + kSliderGap);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: menutextures <output folder> <font.ttf> [<prompt folder>]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::ifstream font(argv[2], std::ios::binary);
  g_fontData.assign(std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>());
  if (g_fontData.empty() || !stbtt_InitFont(&g_font, g_fontData.data(), stbtt_GetFontOffsetForIndex(g_fontData.data(), 0))) {
    std::fprintf(stderr, "menutextures: cannot read the font %s\n", argv[2]);
    return 1;
  }
  for (const char* sub : {"", "/common", "/en", "/es"}) mkdir((out + sub).c_str(), 0755);

  const Words languages[] = {
      {"en", {"Start", "Options", "Credits", "Quit"},
       {"Music volume", "Effects volume", "Language", "Back"}, {"Resume", "Options", "Quit to title"},
       "Options", "Paused", "English", "Arrows to choose, Enter to accept, Escape to go back"},
      {"es", {"Empezar", "Opciones", "Cr\xc3\xa9" "ditos", "Salir"},
       {"Volumen m\xc3\xba" "sica", "Volumen efectos", "Idioma", "Volver"},
       {"Continuar", "Opciones", "Salir al t\xc3\xadtulo"}, "Opciones", "Pausa", "Espa\xc3\xb1ol",
       "Flechas para elegir, Intro para aceptar, Escape para volver"}};
  std::vector<std::string> labels;
  for (const Words& w : languages) labels.insert(labels.end(), w.options.begin(), w.options.end());
  layOut(labels);

  bool ok = write(out + "/black.png", solid(Colour{0, 0, 0, 1}));
  ok = write(out + "/common/title_bg.png", titleBackground()) && ok;
  ok = write(out + "/common/menu_bg.png", menuBackground()) && ok;
  ok = write(out + "/common/cursor.png", cursor()) && ok;
  ok = write(out + "/common/pause_bg.png", pauseBackground()) && ok;
  for (int row : {0, 1}) {
    ok = write(out + "/common/slider_track" + std::to_string(row) + ".png", sliderTrack(row)) && ok;
    ok = write(out + "/common/slider_knob" + std::to_string(row) + ".png", sliderKnob(row)) && ok;
  }
  ok = write(out + "/common/lang_en.png", valueText("English", 2)) && ok;
  ok = write(out + "/common/lang_es.png", valueText("Espa\xc3\xb1ol", 2)) && ok;
  for (const Words& w : languages) {
    const std::string dir = out + "/" + w.lang + "/";
    const std::string suffix = std::string("_") + w.lang + ".png";
    ok = write(dir + "title_items" + suffix, items(w.title)) && ok;
    ok = write(dir + "options_items" + suffix, items(w.options)) && ok;
    ok = write(dir + "pause_items" + suffix, items(w.pause)) && ok;
    ok = write(dir + "options_heading" + suffix, heading(w.optionsHeading)) && ok;
    ok = write(dir + "pause_heading" + suffix, heading(w.pauseHeading)) && ok;
    Image hint;
    centred(hint, w.hint, kH - 30.0f, 14.0f, Colour{0.85f, 0.85f, 0.85f, 0.9f});
    ok = write(dir + "hint" + suffix, hint) && ok;
  }

  // The help prompts, by device (pad, or keyboard: "_teclado") and language ("_english").
  if (argc > 3) {
    struct PromptText {
      const char* name;
      const char* first;
      const char* second;
    };
    const PromptText prompts[] = {
        {"info_cambio", "Cambia de personaje", "Pulsa la cruceta para pasar de hun a po"},
        {"info_cambio_teclado", "Cambia de personaje", "Clic derecho para pasar de hun a po"},
        {"info_smash", "Golpe al suelo", "Mant\xc3\xa9n LB y suelta para golpear"},
        {"info_smash_teclado", "Golpe al suelo", "Mant\xc3\xa9n Q y suelta para golpear"},
        {"info_combate", "\xc2\xa1" "Enemigos! X ataca, A salta", "Pulsa A para seguir"},
        {"info_combate_teclado", "\xc2\xa1" "Enemigos! Clic izquierdo ataca", "Pulsa Intro para seguir"},
        {"info_cambio_english", "Switch character", "Press the D-pad to swap hun and po"},
        {"info_cambio_teclado_english", "Switch character", "Right-click to swap hun and po"},
        {"info_smash_english", "Smash the ground", "Hold LB, then let go to smash"},
        {"info_smash_teclado_english", "Smash the ground", "Hold Q, then let go to smash"},
        {"info_combate_english", "Enemies! X attacks, A jumps", "Press A to go on"},
        {"info_combate_teclado_english", "Enemies! Left click attacks", "Press Enter to go on"},
    };
    for (const PromptText& p : prompts)
      ok = write(std::string(argv[3]) + "/" + p.name + ".tga", prompt(p.first, p.second)) && ok;
  }
  return ok ? 0 : 1;
}
