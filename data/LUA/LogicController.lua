-- Global functions that the command cascade's deferred texts call.
-- A recorded call such as  set("enableVictory",true)  runs here when its turn
-- comes. Each function performs the action with executeOnCascade cleared,
-- otherwise the method would only record itself again, and restores the flag.

local function logic()
	return SLB.LogicControl.get()
end

-- Calls lc:<method>(...) with the cascade switched off for the call.
local function direct(method, ...)
	local lc = logic()
	local saved = lc.executeOnCascade
	lc.executeOnCascade = false
	local ok, err = pcall(lc[method], lc, ...)
	lc.executeOnCascade = saved
	if not ok then error(err, 2) end
end

function set(name, value) direct("set", name, value) end
function setParam(name, value) direct("setParam", name, value) end
function playerTo(name) direct("playerTo", name) end
function orientatePlayerWith(name) direct("orientatePlayerWith", name) end
function play(name) direct("play", name) end
function playAnimation(entity, state, seconds) direct("playAnimation", entity, state, seconds) end
function pauseRigidAnimation(name, pause) direct("pauseRigidAnimation", name, pause) end
function playSound(component, sound) direct("playSound", component, sound) end
function stopSound(component, sound) direct("stopSound", component, sound) end
function changeBackgroundMusic(component, music) direct("changeBackgroundMusic", component, music) end
function playTheOther(name) direct("playTheOther", name) end
function activateWhiteFadein() direct("activateWhiteFadein") end
function playFadeCinematic(seconds) direct("playFadeCinematic", seconds) end
function stopParticle(group) direct("stopParticle", group) end
function playParticle(group) direct("playParticle", group) end
function playParticleOnPosition(group, entity) direct("playParticleOnPosition", group, entity) end
function activateDefaultLight() direct("activateDefaultLight") end
function playCredits() direct("playCredits") end
function pushStateTo(entity, state) direct("pushStateTo", entity, state) end
function changeActualCameraTo(name) direct("changeActualCameraTo", name) end
function activateAccentCamera(camera, target, seconds) direct("activateAccentCamera", camera, target, seconds) end
function activateFollowCamera(camera, target, seconds) direct("activateFollowCamera", camera, target, seconds) end
function activateSplineCamera(camera, spline, seconds) direct("activateSplineCamera", camera, spline, seconds) end

-- "repositionID" records the id and the three coordinates.
function repositionID(id, x, y, z)
	local where = SLB.Location()
	where:create(x, y, z)
	direct("repositionID", id, where)
end

-- "objectTo" records itself under this name.
function repositionObjectOn(id, otherId) direct("objectTo", id, otherId) end

-- A deferred wait has done its work by holding the queue; nothing more to do.
function wait(seconds) end
