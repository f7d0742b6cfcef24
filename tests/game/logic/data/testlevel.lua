-- Fixture level: counts its runs and logs every handler it reaches.
runs = (runs or 0) + 1
calls = {}
local function log(name) calls[#calls + 1] = name end
from_file = "level"
function load_player() log("load_player") end
function scene_loaded() log("scene_loaded") end
function smash() log("smash") end
function smash_a() log("smash_a") end
function trigger_enter_door() log("trigger_enter_door") end
function pause_game() log("pause_game") end
function broken() error("handler failed") end
function called() return table.concat(calls, ",") end
