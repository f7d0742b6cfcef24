-- The tests use the game's own cascade functions.
dofile("data/LUA/LogicController.lua")
controller_loaded = true
