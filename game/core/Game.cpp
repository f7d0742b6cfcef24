#include "game/core/Game.h"

#include <cmath>

#include "game/core/AttributeMap.h"
#include "game/core/Log.h"
#include "game/core/SceneManager.h"

Game::Game() { SceneManager::get().init(); }

// The scenes end in end(), the run's explicit shutdown; a game object destroyed
// at exit (after an exit() call mid-level) must not reach the managers from here.
Game::~Game() = default;

void Game::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  const float value = atts.getFloat("firstScene", 0.0f);
  // The value comes from a file: anything that is no int becomes the menu instead of undefined behaviour
  // (a number that is not finite already read as 0, reported by the getter).
  if (std::fabs(value) >= 2147483648.0f) {
    Log::warning("demo settings: firstScene \"%g\" is not a scene index, using 0", value);
    firstScene = 0;
    return;
  }
  firstScene = static_cast<int>(value);
}

void Game::onText(const std::string&) {}

void Game::onEndElement(const std::string&) {}

void Game::save(const std::string& name) {
  const std::string target = fileName.empty() ? "data/" + name + ".xml" : fileName;
  openFile(target);
  openElement("game", false);
  openElement("properties", true);
  writeFloat("firstScene", static_cast<float>(firstScene));
  closeElement();
  closeElement();
  closeFile();
}

void Game::setScreenSize(int w, int h) {
  width = w;
  height = h;
}

void Game::update() { SceneManager::get().update(); }

void Game::render() { SceneManager::get().render(); }

void Game::end() { SceneManager::get().shutdown(); }

bool Game::loadSettings(const std::string& name) { return load("data/" + name + ".xml"); }
