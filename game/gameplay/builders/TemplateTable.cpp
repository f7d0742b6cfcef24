/*
 * Fills the scene parser's template table by running each builder family's register function in
 * turn, then adds the templates that need only a component on the plain builder.
 */
#include "game/gameplay/builders/TemplateTable.h"

#include "game/core/XMLSceneParser.h"
#include "game/gameplay/EnemyBuilders.h"
#include "game/gameplay/MirrorManager.h"
#include "game/gameplay/PoLook.h"
#include "game/gameplay/builders/CameraBuilders.h"
#include "game/gameplay/builders/FireflyBuilder.h"
#include "game/gameplay/builders/LevelControlBuilders.h"
#include "game/gameplay/builders/LevelFlowBuilders.h"
#include "game/gameplay/builders/MechanismBuilders.h"
#include "game/gameplay/builders/PlayerBuilders.h"
#include "game/gameplay/builders/VisualBuilders.h"

namespace {
// A factory the parser calls once per matching scene element, returning a new heap component each
// time.
template <class T>
Component* makeComponent() {
  return new T;
}
}  // namespace

void registerTemplateTable() {
  registerPlayerBuilders();
  registerCameraBuilders();
  registerPoLookBuilders();
  registerEnemyBuilders();
  registerFireflyBuilder();
  registerLevelFlowBuilders();
  registerMechanismBuilders();
  registerVisualBuilders();
  registerLevelControlBuilders();
  // Templates served by the plain builder plus their component.
  XMLSceneParser::registerComponentTemplate("mirror_manager", {&makeComponent<MirrorManager>});
}
