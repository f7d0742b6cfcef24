-- Level logic of scene0. Runs in a fresh Lua state at every boot of the level,
-- before the scene's managers boot: switches they register do not exist yet
-- while this top level runs, so it only defines functions.
SLB.using(SLB)

local lc = LogicControl.get()

-- Run once the scene files are read: make the player from the logic entities.
function load_player()
	if lc.createBot then
		lc:createBot("player", "player")
	end
end

-- Sent when the level has loaded and the cameras are set.
function scene_loaded()
	lc:set("commandOn", true)
	local camera = lc:getEntityByTag("mainCamera")
	if camera then
		camera:follow("player")
	end
	SoundManager.get():playSound("background_music", "ambient")
	make_player_trail()
	print("scene0: loaded; start at " .. lc:getLocation("start").x .. " " .. lc:getLocation("start").y)
end

-- A short opening sequence: each command waits for the one before it.
-- Between the pillars a short accent sweeps round to look at the player; its
-- end gives the view back (see the cameras below).
local function intro_sequence()
	lc.executeOnCascade = true
	lc:set("commandOn", false)
	lc:activateAccentCamera("intro_accent", "player", 1.5)
	lc:set("commandOn", true)
	lc.executeOnCascade = false
end

-- Triggers report their own entity's name as the event type.
function trigger_first_enter_trigger_intro()
	intro_sequence()
end

-- The space between the pillars echoes like a cave.
function trigger_enter_trigger_intro()
	lc:playSoundEffect("cave", true)
end

function trigger_exit_trigger_intro()
	lc:playSoundEffect("cave", false)
end

function trigger_enter_trigger_bridge()
	lc:set("enableVictory", true)
end

function smash() end
function dash() end
function pause_game() lc:set("pauseAll", true) end
function resume_game() lc:set("pauseAll", false) end
function player_dead() lc:set("pauseEnemy", true) end

-- Po's abilities: the level hears when she turns invisible and when she
-- reveals the hidden (the hidden things answer the reveal themselves).
function invisible()
	print("scene0: po turned invisible")
end
function reveal_the_hidden() end

-- Level flow: checkpoints, the player's death and respawn, the combat prompt.
-- Each check trigger moves the respawn point to the marker beside its
-- checkpoint (which lights the checkpoints near the player and their candles).
function trigger_first_enter_trigger_check()
	lc:activateCheckPoint("respawn_start", "respawn_start")
end

-- The last checkpoint before the arena: the fight ahead is explained first (the
-- game stands still while the prompt shows, until it is confirmed or its time is
-- over); once the fight has begun the prompt no longer comes.
function trigger_first_enter_trigger_check001()
	print("scene0: the checkpoint before the arena")
	lc:activateCheckPoint("respawn_arena", "respawn_arena")
	lc:pushStateTo("game_assist", "attackOponentsState")
end

local pause_enemies_on_death = player_dead
function player_dead()
	if pause_enemies_on_death then
		pause_enemies_on_death()
	end
	print("scene0: the player died")
end

function respawn_to_last_checkpoint()
	lc:set("pauseEnemy", false)
	print("scene0: back at the last checkpoint")
end

-- The arena's last guardian has fallen: the fight is over, and the level says so.
local arena_won = false
function combat_ended_arena()
	arena_won = true
	lc:set("isOnWar", false)
	print("scene0: combat ended in the arena")
end

-- The level's end, at the far end of the last stretch behind the arena's gate (which sinks
-- once the fight is won; the end waits for the fight even if a glide carried po over the
-- gate). The player's commands stop at once (the arena's camera may still hold the cascade),
-- the picture comes out of white, and then the credits play over a fade to black; when they
-- have run their time the title comes back and takes the keys again (the render effects
-- time them).
local level_ended = false
function trigger_enter_trigger_end()
	if level_ended or not arena_won then return end
	level_ended = true
	print("scene0: the end of the level")
	lc:set("commandOn", false)
	lc.executeOnCascade = true
	lc:activateWhiteFadein()
	lc:wait(1.5)
	lc:playCredits()
	lc.executeOnCascade = false
end

-- Companions: a point that trails the player, easing 3 % of the way each frame,
-- made by the "entityFollower" factory and told by tag what to follow.
function make_player_trail()
	if lc:createBot("entityFollower", "player_trail") >= 0 then
		local trail = lc:getEntityByTag("playerFollower")
		if trail then
			trail:follow("player")
		end
	end
end

-- Level mechanics (scene0_mechanisms.xml): the ledge the air jet carries the
-- player to, and the rising path that starts at the foot of the smash steps
-- (each platform stood on raises the next by itself).
function trigger_first_enter_trigger_jet_ledge()
	print("scene0: on the air jet's ledge")
end

function trigger_first_enter_trigger_rise()
	lc:activateRisePlatforms()
	print("scene0: the rising path starts")
end

-- Looks: the render effects, the doubles and the life glow ------------------
-- The level opens with the white fade-in (the sky's tone mapping and the
-- screen); the intro between the pillars raises po's dark double with a burst
-- of light and the cinematic look; the checkpoints refill the life with its
-- glow and a sound.
local fx = RenderEffects.get()

local scene_loaded_before_looks = scene_loaded
function scene_loaded()
	scene_loaded_before_looks()
	lc:activateWhiteFadein()
end

local intro_before_looks = trigger_first_enter_trigger_intro
function trigger_first_enter_trigger_intro()
	intro_before_looks()
	lc:playTheOther("po")
	lc:playParticleOnPosition("enter_checkpoint", "po_the_other")
	fx:playFadeCinematic(3)
end

local check_before_looks = trigger_first_enter_trigger_check
function trigger_first_enter_trigger_check()
	check_before_looks()
	fx:activateReloadLifeEffect()
	SoundManager.get():playSound("playerSounds", "change")
end

-- The gorge between the air jet's ledge and the plateau lies in the cliffs'
-- shadow: its lighting moves to the dark zone while the player is down there,
-- and back on the way out.
function trigger_enter_trigger_cave()
	fx:activateDarkZoneState()
	print("scene0: into the gorge's shadow")
end

function trigger_exit_trigger_cave()
	fx:activateDefautZoneState()
	print("scene0: out of the gorge's shadow")
end

-- The plateau past the bridge looks out over the level: the first step onto it
-- strengthens the god rays (the player's lighting controller hears the trigger).
function trigger_first_enter_trigger_panorama()
	print("scene0: the panorama from the plateau")
end

-- A death darkens the picture to black until the respawn puts the player back
-- (the sky's black fade lasts as long as the wait, data/gameplay/hdr_controller.xml).
local dead_before_looks = player_dead
function player_dead()
	dead_before_looks()
	fx:activateBlackFadeout()
end

-- A smash already rings the screen (the facade's displacement ring); the blur
-- follows the player through it.
local smash_before_looks = smash
function smash()
	smash_before_looks()
	fx:enableRadialBlur(Location())
end

-- Cameras. The level opens with a flight from over the arena down to behind the
-- player (the player's first move ends it early); its end hands the view to the
-- third-person camera. When the arena's fight is over, its camera circles the
-- arena, shaking, before the view goes back.
function play_opening_flight()
	lc:activateSplineCamera("opening_camera", "opening_flight", 10)
end

function cinematic_ended_opening_camera()
	-- The player's camera takes over from behind po, looking the way she faces (at the air jet):
	-- it followed her unseen through the flight and may have turned toward the wisps meanwhile.
	local camera = lc:getEntityByTag("mainCamera")
	if camera then
		camera:follow("player")
	end
	lc:changeActualCameraTo("mainCamera")
	print("scene0: the opening flight ended")
end

function cinematic_ended_intro_accent()
	lc:changeActualCameraTo("mainCamera")
end

local loaded_before_cameras = scene_loaded
function scene_loaded()
	loaded_before_cameras()
	play_opening_flight()
end

local combat_ended_before_cameras = combat_ended_arena
function combat_ended_arena()
	combat_ended_before_cameras()
	lc.executeOnCascade = true
	lc:play("arena_camera")
	lc:changeActualCameraTo("arena_camera")
	lc:pushStateTo("arena_camera", "earthquake")
	lc:wait(6)
	lc:changeActualCameraTo("mainCamera")
	lc.executeOnCascade = false
end
