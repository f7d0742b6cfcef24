/*
 * Drives the player's life symbols on the character mesh through a four-float shader array. Each
 * frame the fader advances and the current state fills lifeVars. Idle compares the symbol index
 * for the current life with the one last shown, and starts the hit sequence when they differ. The
 * hit sequence is two timed glow phases; startReloadLife runs one glow phase that ends by
 * refilling life to full. Two symbol tables, one for hun and one for po, map life fractions to
 * alphas. They are read from kFile and saved back to it, along with the durations and glow curves.
 */
#include "game/gameplay/LifeEffect.h"

#include "game/ai/AIPlayer.h"
#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/GameplayManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

const char* const LifeEffect::kFile = "data/gameplay/reload_life_effect";

namespace {
// The life value counted as full. Fractions are playerLife / 300, so a life of 150 gives 0.5.
constexpr float kFullLife = 300.0f;
// Attribute prefixes of the four glow curves, in the same order as the curve arrays in
// onStartElement and save.
const char* const kCurves[] = {"reloadLifeGlowIntensity", "reloadLifeUnactiveGlowIntensity",
                               "hitHighAllGlowIntensity", "hitFadeOneGlowIntensity"};
}  // namespace

LifeEffect::LifeEffect() {
  // Until the file says otherwise, each of the nine symbols stands for a ninth of the life.
  for (int i = 0; i < kRows; ++i) {
    // Row i gets life and alpha (i+1)/9; for example, row 2 gets 1/3 for both.
    hunSymbols[i] = poSymbols[i] = Row{float(i + 1) / kRows, float(i + 1) / kRows};
  }
}

LifeEffect::~LifeEffect() {
  GameplayManager::get().removeComponent(this);
  PropertiesRegistry::get().remove(this);
}

void LifeEffect::init() {
  GameplayManager::get().addComponent(this);
  if (!hasState("idleState")) {
    addState("idleState", &LifeEffect::idleState);
    addState("reloadLifeState", &LifeEffect::reloadLifeState);
    addState("hitStateHighAll", &LifeEffect::hitStateHighAll);
    addState("hitStateFadeOne", &LifeEffect::hitStateFadeOne);
  }
  changeState("idleState");
}

void LifeEffect::onSceneLoaded() {
  Entity* po = EntityManager::get().getEntityByTag("po");
  // Po's mesh is looked up by tag once per scene; whether it is active decides which table is
  // used.
  poMesh = po != nullptr ? po->findComponent<MeshRenderComp>() : nullptr;
  Entity* owner = EntityManager::get().getEntityByTag("player");
  player = owner != nullptr ? owner->findComponent<AIPlayer>() : nullptr;
  load(kFile);
  PropertiesRegistry::get().add("ReloadLifeEffect", this);
}

void LifeEffect::update() {
  fader.update(GameTimer::get().delta);
  runCurrentState();
}

const LifeEffect::Row* LifeEffect::activeTable() const {
  // Po's table while po's mesh is active, otherwise hun's.
  return poMesh != nullptr && poMesh->isActive() ? poSymbols : hunSymbols;
}

float LifeEffect::playerLife() const { return player != nullptr ? player->playerLife : kFullLife; }

// Returns the alpha of the first row whose life reaches the fraction, and stores that row's index,
// so the rows must rise in life. With the default rows, a fraction of 0.5 stops at row 4 (5/9 ≈
// 0.556). Past every row, it returns 1 for fractions above 1 and 0 otherwise, and leaves the index
// unchanged.
float LifeEffect::symbolAlpha(const Row* table, float fraction, int* index) {
  for (int i = 0; i < kRows; ++i) {
    if (table[i].life >= fraction) {
      if (index != nullptr) *index = i;
      return table[i].alpha;
    }
  }
  return fraction > 1.0f ? 1.0f : 0.0f;
}

void LifeEffect::idleState() {
  // Without both lookups there is nothing to show, and lifeVars keep their last values.
  if (player == nullptr || poMesh == nullptr) return;
  lifeFraction = playerLife() / kFullLife;
  const float alpha = symbolAlpha(activeTable(), lifeFraction, &currentIndex);
  // A changed index means life has crossed into another symbol's band since the last hit or reload
  // ended; startHit then works out both indices again itself.
  if (currentIndex != previousIndex) {
    startHit();
    return;
  }
  // In lifeVars, [0] is the state code (0 idle, 1 reload, 2 high-all, 3 fade-one), [1] a glow, [2]
  // the symbol alpha and [3] a second glow.
  lifeVars[0] = 0.0f;
  lifeVars[1] = idleGlow;
  lifeVars[2] = alpha;
  lifeVars[3] = 0.0f;
}

void LifeEffect::startHit() {
  lifeFraction = playerLife() / kFullLife;
  symbolAlpha(activeTable(), lifeFraction, &currentIndex);
  // previousIndex comes from lastLifeFraction, the life when the last hit or reload ended, not
  // from the previous frame.
  symbolAlpha(activeTable(), lastLifeFraction, &previousIndex);
  // If both indices now fall in the same band, no hit starts and the state does not change.
  if (currentIndex == previousIndex) return;
  fader.restart(hitHighAllDuration);
  hitHighAllGlowIntensity.reset();
  // Runs one frame of the new state at once, so lifeVars change on the same update.
  hitStateHighAll();
  changeState("hitStateHighAll");
}

void LifeEffect::hitStateHighAll() {
  if (player == nullptr || poMesh == nullptr) return;
  // Through both hit phases the alpha stays at the pre-hit life's symbol; the new alpha shows only
  // after the fade.
  const float alpha = symbolAlpha(activeTable(), lastLifeFraction, nullptr);
  hitHighAllGlowIntensity.evaluate(fader.value);
  lifeVars[0] = 2.0f;
  lifeVars[1] = hitHighAllGlowIntensity.value;
  lifeVars[2] = alpha;
  lifeVars[3] = 0.0f;
  // The second phase starts when the fader reaches exactly 1; the frame that got there still wrote
  // the curve's end value.
  if (fader.value == 1.0f) {
    fader.restart(hitFadeOneDuration);
    hitFadeOneGlowIntensity.reset();
    changeState("hitStateFadeOne");
  }
}

void LifeEffect::hitStateFadeOne() {
  if (player == nullptr || poMesh == nullptr) return;
  const float alpha = symbolAlpha(activeTable(), lastLifeFraction, nullptr);
  hitFadeOneGlowIntensity.evaluate(fader.value);
  lifeVars[0] = 3.0f;
  lifeVars[1] = hitFadeOneGlowIntensity.value;
  lifeVars[2] = alpha;
  lifeVars[3] = idleGlow;
  if (fader.value == 1.0f) {
    changeState("idleState");
    // Only here does the shown life catch up: lastLifeFraction and previousIndex take the current
    // life, so idle stops seeing a change.
    lastLifeFraction = lifeFraction;
    symbolAlpha(activeTable(), lifeFraction, &previousIndex);
  }
}

void LifeEffect::startReloadLife() {
  lifeFraction = playerLife() / kFullLife;
  fader.restart(reloadLifeDuration);
  reloadLifeGlowIntensity.reset();
  reloadLifeUnactiveGlowIntensity.reset();
  // Runs one frame of the reload state at once, as startHit does.
  reloadLifeState();
  changeState("reloadLifeState");
}

void LifeEffect::reloadLifeState() {
  if (player == nullptr || poMesh == nullptr) return;
  const float alpha = symbolAlpha(activeTable(), lastLifeFraction, nullptr);
  reloadLifeGlowIntensity.evaluate(fader.value);
  reloadLifeUnactiveGlowIntensity.evaluate(fader.value);
  lifeVars[0] = 1.0f;
  lifeVars[1] = reloadLifeGlowIntensity.value;
  lifeVars[2] = alpha;
  lifeVars[3] = reloadLifeUnactiveGlowIntensity.value;
  if (fader.value == 1.0f) {
    // Life is refilled to 300 when the glow ends, not when it starts.
    player->playerLife = kFullLife;
    lifeFraction = lastLifeFraction = 1.0f;
    symbolAlpha(activeTable(), 1.0f, &currentIndex);
    previousIndex = currentIndex;
    changeState("idleState");
  }
}

// Sends all four floats every time, whatever the state last wrote.
void LifeEffect::setShaderParams() { RenderBackend::current().setFloatArray("player_life_vars", lifeVars, 4); }

void LifeEffect::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "bloom_weights") {
    reloadLifeDuration = atts.getFloat("reloadLifeDuration", reloadLifeDuration);
    hitHighAllDuration = atts.getFloat("hitHighAllDuration", hitHighAllDuration);
    hitFadeOneDuration = atts.getFloat("hitFadeOneDuration", hitFadeOneDuration);
    TimeCurve* curves[] = {&reloadLifeGlowIntensity, &reloadLifeUnactiveGlowIntensity, &hitHighAllGlowIntensity,
                           &hitFadeOneGlowIntensity};
    for (int i = 0; i < 4; ++i) curves[i]->read(atts, kCurves[i], 4);
  } else if (elem == "symbols_map_hun" || elem == "symbols_map_po") {
    // Each container resets the row counter, so the hun and po tables each fill from row 0.
    rowCounter_ = 0;
  } else if (elem == "alpha_life_hun" || elem == "alpha_life_po") {
    Row* table = elem == "alpha_life_hun" ? hunSymbols : poSymbols;
    // Rows past the ninth are counted but dropped; rows the file doesn't give keep the
    // constructor's defaults.
    if (rowCounter_ < kRows) {
      // A row missing either attribute gets 1 for it.
      table[rowCounter_].alpha = atts.getFloat("alpha", 1.0f);
      table[rowCounter_].life = atts.getFloat("life", 1.0f);
    }
    ++rowCounter_;
  }
}

void LifeEffect::save(const std::string&) {
  // The path argument is ignored: the current file name is written, or kFile when it is empty. All
  // nine rows of both tables are written in the order onStartElement reads them back.
  openFile(getFileName().empty() ? kFile : getFileName());
  openElement("reload_life_effect", false);
  openElement("bloom_weights", true);
  writeFloat("reloadLifeDuration", reloadLifeDuration);
  writeFloat("hitHighAllDuration", hitHighAllDuration);
  writeFloat("hitFadeOneDuration", hitFadeOneDuration);
  const TimeCurve* curves[] = {&reloadLifeGlowIntensity, &reloadLifeUnactiveGlowIntensity, &hitHighAllGlowIntensity,
                               &hitFadeOneGlowIntensity};
  for (int i = 0; i < 4; ++i) curves[i]->write(*this, kCurves[i], 4);
  closeElement();
  const char* const containers[] = {"symbols_map_hun", "symbols_map_po"};
  const char* const rows[] = {"alpha_life_hun", "alpha_life_po"};
  const Row* tables[] = {hunSymbols, poSymbols};
  for (int t = 0; t < 2; ++t) {
    openElement(containers[t], false);
    for (int i = 0; i < kRows; ++i) {
      openElement(rows[t], true);
      writeFloat("alpha", tables[t][i].alpha);
      writeFloat("life", tables[t][i].life);
      closeElement();
    }
    closeElement();
  }
  closeElement();
  closeFile();
}
