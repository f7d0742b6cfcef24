#pragma once
// Marks the entity of the template "mirror_manager"; it holds no state and does nothing.
#include "game/core/Component.h"

class MirrorManager : public Component {};
