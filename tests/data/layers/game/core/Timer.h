#pragma once
#include "game/core/Clock.h"
#include "game/ai/Brain.h"
