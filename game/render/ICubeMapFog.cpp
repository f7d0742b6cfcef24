/*
 * Holds the installed fog factory; make gives null while none is installed.
 */
#include "game/render/ICubeMapFog.h"

namespace {
ICubeMapFog::Factory g_factory = nullptr;
}

void ICubeMapFog::setFactory(Factory factory) { g_factory = factory; }

std::unique_ptr<ICubeMapFog> ICubeMapFog::make() { return g_factory ? g_factory() : nullptr; }
