#pragma once
#include "game/core/Timer.h"
