/*
 * A file-scope pointer holds the installed hooks; null falls back to one do-nothing instance.
 */
#include "game/ai/PoHooks.h"

namespace {
PoHooks silent;
PoHooks* current = &silent;
}  // namespace

PoHooks& PoHooks::get() { return *current; }

void PoHooks::set(PoHooks* hooks) { current = hooks ? hooks : &silent; }
