// soundgen: writes every sample sound of data/audio/ as a short synthesised
// WAV file (tones, chords, noise bursts), so the repository holds no recordings.
//   soundgen <data/audio folder>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/soundgen/SoundFileWriter.h"
#include "tools/soundgen/SoundSynth.h"

using namespace soundgen;

namespace {

// Sample rate of every file; offsets passed to mixInto below are counted in samples at this rate.
const int kRate = 22050;

// Creates each folder along the path in turn, from the first prefix ending at a slash to the full
// path. mkdir's result is ignored, so folders that already exist are passed over, and one that
// cannot be made shows up when the sound file fails to open. Starting at index 1 skips an empty
// prefix for a path beginning with '/'.
void makeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

// A footstep: a dull thud of low noise over a short knock.
Samples step(float pitch, uint32_t start) {
  // 0.14 s of noise (3087 samples) whose cutoff and knock frequency both scale with pitch, so a
  // lower pitch gives a darker, deeper step.
  Samples s = noise(kRate, 0.14f, 0.12f * pitch, 0.6f, start);
  mixInto(s, tone(kRate, 0.08f, 90.0f * pitch, 0.3f), 0);
  // The 4 ms attack softens the onset, then the exponential decay fades the whole step.
  decay(s, kRate, 0.004f);
  return s;
}

Samples reposition(uint32_t start) {
  Samples s = step(1.1f, start);
  // The second, lower step starts at 0.18 s (3969 samples), after the first one's 3087 samples
  // end, so s grows and 0.04 s of silence separates them; start + 7 keeps its noise from repeating
  // the first.
  mixInto(s, step(0.9f, start + 7), static_cast<int>(kRate * 0.18f));
  return s;
}

Samples wind(int index) {
  // Each index gives a longer and brighter gust: index 1 lasts 3.4 s with cutoff 0.045, index 6
  // lasts 5.4 s with cutoff 0.12, each with its own noise start.
  Samples s = noise(kRate, 3.0f + 0.4f * static_cast<float>(index), 0.03f + 0.015f * static_cast<float>(index), 0.35f,
                    100u + static_cast<uint32_t>(index));
  // One swell over the whole length, then short fades so both ends meet at silence.
  swell(s, 1.0f, 0.8f);
  envelope(s, kRate, 0.3f, 0.3f);
  return s;
}

// A pad of chords, one per bar, with soft edges between them; loops cleanly.
Samples pad(const std::vector<std::vector<int>>& bars, float barSeconds, float amplitude) {
  Samples s;
  for (const std::vector<int>& bar : bars) {
    std::vector<float> f;
    for (int n : bar) f.push_back(note(n));
    // Each bar is a chord of barSeconds, faded in and out over 0.08 s so consecutive bars join at
    // zero gain; the result is bars × barSeconds long.
    Samples c = chord(kRate, barSeconds, f, amplitude);
    envelope(c, kRate, 0.08f, 0.08f);
    append(s, c);
  }
  return s;
}

// A plucked melody over the pad's length.
void melody(Samples& s, const std::vector<int>& notes, float noteSeconds, float amplitude) {
  // Sample offset of the current note; it advances on rests too.
  int at = 0;
  for (int n : notes) {
    // Values of -100 or less are rests, such as the -200 entries in the menu's melody.
    if (n > -100) {
      // Notes last 95% of their slot so each has died away before the next begins.
      Samples t = tone(kRate, noteSeconds * 0.95f, note(n), amplitude, 3);
      decay(t, kRate, 0.01f);
      // mixInto would grow s if the melody ran past the pad; each caller's melody matches its pad,
      // e.g. 16 notes × 0.25 s = 4 s for two 2 s bars.
      mixInto(s, t, at);
    }
    at += static_cast<int>(kRate * noteSeconds);
  }
}

Samples hit(float pitch, uint32_t start) {
  // A noise burst plus a sweep falling from 220 × pitch to 60 × pitch Hz, with a 2 ms attack
  // before the decay.
  Samples s = noise(kRate, 0.25f, 0.5f, 0.5f, start);
  mixInto(s, sweep(kRate, 0.2f, 220.0f * pitch, 60.0f * pitch, 0.5f), 0);
  decay(s, kRate, 0.002f);
  return s;
}

Samples chime(float frequency) {
  // A rich tone plus a quieter one at 1.5 times the frequency, both 0.6 s, decayed together.
  Samples s = tone(kRate, 0.6f, frequency, 0.5f, 4);
  mixInto(s, tone(kRate, 0.6f, frequency * 1.5f, 0.2f), 0);
  decay(s, kRate, 0.005f);
  return s;
}

Samples crackle() {
  Samples s = silence(kRate, 1.2f);
  // The fixed start 77 makes click times and levels the same on every run; each click draws two
  // values in order, position then level, so reordering these calls changes the file.
  Noise n(77);
  for (int i = 0; i < 40; ++i) {
    // Positions fall within the first 1.1 s (0 to 24255 samples); with its 441 samples the latest
    // click ends at 24696, inside the 26460-sample buffer, so s never grows.
    const int at = static_cast<int>((n.next() * 0.5f + 0.5f) * kRate * 1.1f);
    // Level between 0.4 and 0.7; start 300 + i gives each click its own noise.
    Samples click = noise(kRate, 0.02f, 0.9f, 0.4f + 0.3f * (n.next() * 0.5f + 0.5f), 300u + static_cast<uint32_t>(i));
    decay(click, kRate, 0.0005f);
    mixInto(s, click, at);
  }
  return s;
}

// One output file: its path under the audio folder without extension, and a generator that runs
// only when main writes that file.
struct Entry {
  std::string path;
  std::function<Samples()> make;
};

std::vector<Entry> entries() {
  std::vector<Entry> e;
  // Footsteps of the characters that have them.
  for (const char* who : {"hun", "po", "enemy"}) {
    // po's steps are higher and the enemy's lower than hun's.
    const float pitch = std::string(who) == "po" ? 1.4f : std::string(who) == "enemy" ? 0.7f : 1.0f;
    for (int i = 1; i <= 3; ++i) {
      // A distinct noise start per character and step number; hun's second pair, for instance,
      // uses 122 and 127.
      const uint32_t start = static_cast<uint32_t>(i * 11 + pitch * 100);
      e.push_back({std::string("steps/") + who + "/" + who + "_left" + std::to_string(i),
                   [=] { return step(pitch * (0.95f + 0.05f * i), start); }});
      e.push_back({std::string("steps/") + who + "/" + who + "_right" + std::to_string(i),
                   [=] { return step(pitch * (1.05f + 0.05f * i), start + 5); }});
    }
    // All three characters get the same reposition sound, from start 900.
    e.push_back({std::string("steps/") + who + "/" + who + "_reposition", [=] { return reposition(900); }});
  }
  // i is captured by value, for the same reason as the footsteps.
  for (int i = 1; i <= 6; ++i) e.push_back({"wind/wind" + std::to_string(i), [=] { return wind(i); }});

  // Music: the level's pieces loop, the short ones play once.
  e.push_back({"soundtrack/ambient", [] { return pad({{-9, -5, -2}, {-12, -5, -1}, {-7, -3, 0}, {-10, -5, -2}}, 2.0f, 0.45f); }});
  // pad takes bars of semitone offsets from A4, seconds per bar and amplitude; two 3 s bars here
  // give a 6 s loop.
  e.push_back({"soundtrack/ambient2", [] { return pad({{-14, -7, -2}, {-12, -9, -5}}, 3.0f, 0.45f); }});
  e.push_back({"soundtrack/warMelody", [] {
                 Samples s = pad({{-21, -14, -9}, {-19, -12, -7}}, 2.0f, 0.35f);
                 melody(s, {3, 3, 5, 3, 7, 5, 3, 0, 3, 3, 5, 7, 8, 7, 5, 3}, 0.25f, 0.3f);
                 return s;
               }});
  e.push_back({"soundtrack/ascension", [] {
                 Samples s = pad({{-9, -5, -2}, {-7, -3, 0}, {-5, -1, 2}}, 2.0f, 0.35f);
                 // Twelve notes of 0.5 s span the three 2 s bars.
                 melody(s, {3, 7, 10, 15, 5, 8, 12, 17, 7, 10, 14, 19}, 0.5f, 0.25f);
                 return s;
               }});
  e.push_back({"soundtrack/ambient_dark2", [] { return pad({{-26, -23, -19}, {-27, -23, -20}}, 3.0f, 0.5f); }});
  // Four-note chords, so each note gets a quarter of the amplitude.
  e.push_back({"soundtrack/AscensionComplete", [] { return pad({{-9, -5, -2, 3}, {-5, -1, 2, 7}}, 2.5f, 0.5f); }});
  e.push_back({"soundtrack/combat_end", [] {
                 Samples s = pad({{-7, -3, 0}, {-12, -8, -5}}, 1.2f, 0.45f);
                 // A second envelope over the whole 2.4 s fades out its last 0.6 s on top of the
                 // per-bar fades.
                 envelope(s, kRate, 0.01f, 0.6f);
                 return s;
               }});
  e.push_back({"cinematics/camera_combat", [] {
                 Samples s = silence(kRate, 3.0f);
                 // A hit every quarter second, computed as i × kRate / 4; the twelfth starts at
                 // sample 60637, and its 5513 samples end exactly at 66150, the 3 s length.
                 for (int i = 0; i < 12; ++i) mixInto(s, hit(0.6f, 40u + static_cast<uint32_t>(i)), i * kRate / 4);
                 return s;
               }});
  e.push_back({"cinematics/camera_panoramic", [] {
                 Samples s = pad({{-9, -2, 3}, {-5, 2, 7}}, 1.5f, 0.45f);
                 // Long fade-in and fade-out over the whole 3 s pad.
                 envelope(s, kRate, 0.5f, 0.8f);
                 return s;
               }});

  // Ambience and level objects.
  e.push_back({"waterfall", [] {
                 Samples s = noise(kRate, 4.0f, 0.6f, 0.4f, 5);
                 // A bright and a dark noise layer from different starts, so the two streams
                 // differ.
                 mixInto(s, noise(kRate, 4.0f, 0.05f, 0.3f, 6), 0);
                 envelope(s, kRate, 0.02f, 0.02f);
                 return s;
               }});
  e.push_back({"river_loop", [] {
                 Samples s = noise(kRate, 3.0f, 0.08f, 0.4f, 9);
                 // Three whole swells over 3 s, so the gain at both ends matches when the loop
                 // joins.
                 swell(s, 3.0f, 0.4f);
                 envelope(s, kRate, 0.02f, 0.02f);
                 return s;
               }});
  e.push_back({"crackle", [] { return crackle(); }});
  // A wisp's dark self fading out: a breathy fall.
  e.push_back({"fadeout_shadow", [] {
                 Samples s = noise(kRate, 1.2f, 0.3f, 0.3f, 41);
                 mixInto(s, sweep(kRate, 1.2f, 500.0f, 120.0f, 0.25f), 0);
                 envelope(s, kRate, 0.05f, 0.8f);
                 return s;
               }});
  // The firefly's hum: a faint high shimmer that pulses, made to loop.
  e.push_back({"fireflies", [] {
                 Samples s = tone(kRate, 2.0f, 1760.0f, 0.08f, 1);
                 mixInto(s, tone(kRate, 2.0f, 2637.0f, 0.05f), 0);
                 // Four swells of depth 0.9 make the gain pulse between 0.1 and 1, ending at 0.1
                 // where it began so the loop joins.
                 swell(s, 4.0f, 0.9f);
                 return s;
               }});
  e.push_back({"change", [] { Samples s = sweep(kRate, 0.3f, 300.0f, 900.0f, 0.4f); envelope(s, kRate, 0.01f, 0.1f); return s; }});
  e.push_back({"platform_up", [] { Samples s = sweep(kRate, 1.0f, 80.0f, 160.0f, 0.5f); envelope(s, kRate, 0.1f, 0.3f); return s; }});
  // The level's mechanisms: a rising platform's grind and halt, a symbol's glow, the air jet's rush.
  e.push_back({"plataforma_loop", [] { Samples s = noise(kRate, 2.0f, 0.04f, 0.35f, 41); envelope(s, kRate, 0.02f, 0.02f); return s; }});
  // At pitch 1.6 the hit's sweep falls from 352 to 96 Hz.
  e.push_back({"plataforma_stop", [] { return hit(1.6f, 42u); }});
  e.push_back({"glow_symbol", [] { Samples s = tone(kRate, 1.0f, 990.0f, 0.3f, 3); envelope(s, kRate, 0.2f, 0.6f); return s; }});
  e.push_back({"airjet", [] {
                 Samples s = noise(kRate, 3.0f, 0.3f, 0.35f, 43);
                 swell(s, 3.0f, 0.3f);
                 envelope(s, kRate, 0.02f, 0.02f);
                 return s;
               }});
  e.push_back({"wakeUp", [] { Samples s = sweep(kRate, 0.8f, 60.0f, 200.0f, 0.5f); envelope(s, kRate, 0.2f, 0.2f); return s; }});
  // The main camera's cues: a checkpoint chime, a stone door, four whispers and the final chimes.
  e.push_back({"checkpoint1", [] { Samples s = tone(kRate, 1.2f, 660.0f, 0.4f, 3); envelope(s, kRate, 0.01f, 0.8f); return s; }});
  // Very dark noise (cutoff 0.03) with a slow 0.2 s onset.
  e.push_back({"stone_door", [] { Samples s = noise(kRate, 2.0f, 0.03f, 0.5f, 21); envelope(s, kRate, 0.2f, 0.5f); return s; }});
  for (int i = 1; i <= 4; ++i)
    e.push_back({"whisper" + std::to_string(i), [=] {
                   // Whisper i lasts 1.0 + 0.2 i seconds and swells that many cycles, e.g. whisper
                   // 2: 1.4 s and 1.4 cycles.
                   Samples s = noise(kRate, 1.0f + 0.2f * i, 0.5f, 0.15f, 30u + static_cast<uint32_t>(i));
                   swell(s, 1.0f + 0.2f * i, 0.8f);
                   envelope(s, kRate, 0.3f, 0.4f);
                   return s;
                 }});
  e.push_back({"chimes_final", [] {
                 Samples s = tone(kRate, 2.5f, 880.0f, 0.3f, 4);
                 // The second tone enters at a quarter second and ends at 2.25 s, inside the 2.5 s
                 // first tone, so s does not grow.
                 mixInto(s, tone(kRate, 2.0f, 1320.0f, 0.2f, 2), static_cast<size_t>(kRate / 4));
                 envelope(s, kRate, 0.01f, 1.5f);
                 return s;
               }});

  // Hits and deaths.
  for (int i = 1; i <= 5; ++i) {
    // Enemy hits range over pitch 1.1 to 1.5 with starts 61 to 65; player hits below cover 0.9 to
    // 1.3 with starts 71 to 75.
    e.push_back({"hits/enemy/hit" + std::to_string(i), [=] { return hit(1.0f + 0.1f * i, 60u + static_cast<uint32_t>(i)); }});
    e.push_back({"hits/player/hit" + std::to_string(i), [=] { return hit(0.8f + 0.1f * i, 70u + static_cast<uint32_t>(i)); }});
  }
  for (int i = 1; i <= 3; ++i)
    e.push_back({"hits/enemy/death" + std::to_string(i), [=] {
                   // Death i sweeps from 300 / i Hz (300, 150, 100) down to 50 Hz.
                   Samples s = sweep(kRate, 1.0f, 300.0f / i, 50.0f, 0.5f);
                   decay(s, kRate, 0.02f);
                   return s;
                 }});

  // Flash of the masks' eyes: five bright chimes.
  for (int i = 1; i <= 5; ++i)
    e.push_back({"flash_eyes/flash_eyes" + std::to_string(i), [=] { return chime(note(12 + 2 * i)); }});

  // Sounds the characters' animations fire (listed in their params.xml).
  e.push_back({"hun/hun_breath", [] { Samples s = noise(kRate, 0.6f, 0.2f, 0.25f, 12); envelope(s, kRate, 0.25f, 0.3f); return s; }});
  e.push_back({"hun/hun_swing", [] { Samples s = noise(kRate, 0.25f, 0.7f, 0.5f, 13); mixInto(s, sweep(kRate, 0.25f, 900, 300, 0.2f), 0); envelope(s, kRate, 0.05f, 0.15f); return s; }});
  e.push_back({"hun/hun_jump", [] { Samples s = sweep(kRate, 0.2f, 200, 400, 0.4f); decay(s, kRate, 0.01f); return s; }});
  // Landing reuses the footstep at a lower pitch.
  e.push_back({"hun/hun_land", [] { return step(0.8f, 14); }});
  // The charged blows' loop and its cancel: the characters' code stops "recharge" and plays
  // "recharge_cancel" by these names.
  e.push_back({"hun/recharge", [] { Samples s = tone(kRate, 1.0f, 110.0f, 0.3f, 3); envelope(s, kRate, 0.01f, 0.01f); return s; }});
  e.push_back({"hun/recharge_cancel", [] { Samples s = sweep(kRate, 0.3f, 300, 100, 0.4f); decay(s, kRate, 0.01f); return s; }});
  e.push_back({"po/po_breath", [] { Samples s = noise(kRate, 0.5f, 0.3f, 0.2f, 15); envelope(s, kRate, 0.2f, 0.25f); return s; }});
  e.push_back({"po/po_swing", [] { Samples s = noise(kRate, 0.2f, 0.8f, 0.45f, 16); envelope(s, kRate, 0.04f, 0.12f); return s; }});
  // Two tones a fifth apart, 330 and 495 Hz.
  e.push_back({"po/recharge", [] { Samples s = tone(kRate, 1.0f, 330.0f, 0.2f, 2); mixInto(s, tone(kRate, 1.0f, 495.0f, 0.12f), 0); envelope(s, kRate, 0.01f, 0.01f); return s; }});
  e.push_back({"po/recharge_cancel", [] { Samples s = sweep(kRate, 0.25f, 700, 250, 0.35f); decay(s, kRate, 0.01f); return s; }});
  // The guardians' blows and their steps on stone.
  e.push_back({"enemy/guardian_swing", [] { Samples s = noise(kRate, 0.4f, 0.5f, 0.6f, 17); mixInto(s, sweep(kRate, 0.4f, 400, 120, 0.3f), 0); envelope(s, kRate, 0.08f, 0.25f); return s; }});
  // A deep fall from 160 to 40 Hz over a noise layer, decayed after a 30 ms attack.
  e.push_back({"enemy/guardian_slam", [] { Samples s = sweep(kRate, 0.6f, 160, 40, 0.6f); mixInto(s, noise(kRate, 0.3f, 0.3f, 0.4f, 18), 0); decay(s, kRate, 0.03f); return s; }});
  e.push_back({"po/po_invisible", [] { Samples s = sweep(kRate, 0.8f, 1200, 400, 0.3f); envelope(s, kRate, 0.05f, 0.5f); return s; }});

  // The menu: its jingle, its music and the two option clicks.
  e.push_back({"menu/nerith_intro", [] {
                 Samples s = silence(kRate, 2.4f);
                 const int notes[] = {3, 7, 10, 15};
                 for (int i = 0; i < 4; ++i) {
                   Samples t = tone(kRate, 1.6f, note(notes[i]), 0.3f, 3);
                   decay(t, kRate, 0.01f);
                   // Notes enter 0.2 s apart (4410 samples); the last starts at 0.6 s and ends at
                   // 2.2 s, inside the 2.4 s buffer.
                   mixInto(s, t, i * kRate / 5);
                 }
                 return s;
               }});
  e.push_back({"menu/nerith_menu", [] {
                 Samples s = pad({{-9, -5, -2}, {-14, -9, -5}, {-11, -7, -4}, {-7, -3, 0}}, 2.0f, 0.4f);
                 // 16 slots of 0.5 s, rests included, fill the 8 s pad.
                 melody(s, {3, -200, 7, 5, 3, -200, 0, -200, 2, -200, 5, 3, 2, -200, -2, -200}, 0.5f, 0.2f);
                 return s;
               }});
  e.push_back({"menu/changeOption", [] { Samples s = tone(kRate, 0.05f, 1200.0f, 0.4f); decay(s, kRate, 0.002f); return s; }});
  e.push_back({"menu/selectOption", [] {
                 Samples s = tone(kRate, 0.08f, 660.0f, 0.4f, 2);
                 append(s, tone(kRate, 0.12f, 990.0f, 0.4f, 2));
                 // One decay over both appended tones (0.2 s), so the second one sounds much
                 // quieter than the first.
                 decay(s, kRate, 0.002f);
                 return s;
               }});
  return e;
}

}  // namespace

// Writes every entry in order and stops at the first failure with exit code 1; a wrong argument
// count gives 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <data/audio folder>\n");
    return 2;
  }
  const std::string root = argv[1];
  int written = 0;
  for (const Entry& entry : entries()) {
    // Every entry gets .wav, so writeSound always picks WAV here.
    const std::string path = root + "/" + entry.path + ".wav";
    // The path always holds a '/' after root, so this cuts off the entry's folder and creates it
    // before writing.
    makeDirs(path.substr(0, path.rfind('/')));
    std::string error;
    // make runs only now, so each sound is built just before it is written.
    if (!writeSound(path, entry.make(), kRate, &error)) {
      std::fprintf(stderr, "soundgen: %s\n", error.c_str());
      return 1;
    }
    ++written;
  }
  // The build's stamp: every file above exists once this one does.
  FILE* stamp = std::fopen((root + "/.generated").c_str(), "w");
  // Without the stamp the run counts as failed, even though every sound was written.
  if (stamp == nullptr) return 1;
  // Records the count of sounds written, which equals the number of entries.
  std::fprintf(stamp, "%d sounds\n", written);
  std::fclose(stamp);
  return 0;
}
