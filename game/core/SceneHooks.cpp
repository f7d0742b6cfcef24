/*
 * Returns the installed hooks, or a static do-nothing instance while none is set.
 */
#include "game/core/SceneHooks.h"

namespace {
SceneHooks g_defaultHooks;
SceneHooks* g_hooks = nullptr;
}  // namespace

SceneHooks& SceneHooks::get() { return g_hooks ? *g_hooks : g_defaultHooks; }

void SceneHooks::set(SceneHooks* hooks) { g_hooks = hooks; }
