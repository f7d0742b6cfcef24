#include "game/sound/MenuSounds.h"

#include <memory>

#include "game/sound/MenuSoundPlayer.h"

namespace {
// Kept for the rest of the run, as the menu keeps it.
std::unique_ptr<MenuSoundPlayer> g_player;
}  // namespace

MenuSoundPlayer& startMenuSounds() {
  if (!g_player) {
    g_player.reset(new MenuSoundPlayer);
    g_player->loadSound("nerith_intro", 3);
    g_player->loadSound("nerith_menu", 4);
    g_player->loadSound("changeOption", 0);
    g_player->loadSound("selectOption", 0);
    g_player->playSound("nerith_menu");
  }
  return *g_player;
}

void updateMenuSounds() {
  if (g_player) g_player->update();
}

MenuSoundPlayer* getMenuSounds() { return g_player.get(); }
