-- The game's menu: the title, options and credits screens, and the pause
-- screen over the level. The engine calls <screen>_onInit, _onLeave, _onUp,
-- _onDown, _onLeft, _onRight, _onSelect and _onPause of the current screen,
-- and <scene>_onSceneLoaded when a scene has become current. This state lives
-- for the whole run, so what is kept here survives every level load.

SLB.using(SLB)
menu = MenuScriptController.get()
cm = CommandManager.get()

MENU_SCENE = 0
LEVEL_SCENE = 1
ITEM_STEP = 72      -- authored pixels between two items of a list
SLIDER_WIDTH = 300  -- authored pixels of a volume slider
-- The credits video loops and the menu cannot ask it whether it has ended, so
-- the credits screen times it: 75 frames at 25 per second.
CREDITS_SECONDS = 3.0

inLevel = false
selected = 0
screen = ""  -- the screen shown, kept here as the engine calls onInit with each new one

local lists = { title = 4, options = 4, pause = 3 }

local function showCursor()
  menu:setResourcePosition("cursor", 0, selected * ITEM_STEP)
end

local function moveCursor(step)
  local count = lists[screen]
  if count == nil then return end
  selected = (selected + step) % count
  showCursor()
  menu:playSound("changeOption")
end

local function load(names)
  menu:clearLoadedResources()
  for _, name in ipairs(names) do menu:loadTextureByName(name) end
  menu:loadTextureByName("cursor")
  selected = 0
  showCursor()
end

-- Leaves the current scene for another behind a fade to black.
local function goToScene(index)
  menu:setEnabledMenuEvents(false)
  menu:postProcessFadein(0.5)
  cm:appendCommand("cm:wait()", 0.6)
  cm:appendCommand("enterScene(" .. index .. ")", 0)
end

function enterScene(index)
  menu:clearLoadedResources()
  menu:setEnabledMenuEvents(true)
  menu:loadScene(index)
end

-- ---- scenes
function menu_onInit()
  menu:setMinKeyInterval(0.12)
  menu:setUpdateFramerate(0.1)
  menu:setEnableUpdateScript(true)
end

function GUIScene_onSceneLoaded()
  inLevel = false
  menu:setEnabledMenuEvents(true)
  menu:playSound("nerith_menu")
  menu:changeScreen("title")
  menu:postProcessFadeout(0.6)
end

function scene0_onSceneLoaded()
  inLevel = true
  menu:stopSound("nerith_menu")
  menu:changeScreen("ingame")
  menu:postProcessFadeout(0.5)
end

-- ---- title
function title_onInit()
  load({ "title_bg", "title_items", "hint" })
  menu:fadeinResource("title_items", 0.6)
end

function title_onSelect()
  menu:playSound("selectOption")
  if selected == 0 then
    goToScene(LEVEL_SCENE)
  elseif selected == 1 then
    menu:changeScreen("options")
  elseif selected == 2 then
    menu:changeScreen("credits")
  else
    menu:closeGame()
  end
end

-- ---- options
local function showOptions()
  menu:setResourceOffset("slider_knob0", menu:getMusicVolume() * SLIDER_WIDTH, 0)
  menu:setResourceOffset("slider_knob1", menu:getFXVolume() * SLIDER_WIDTH, 0)
  menu:removeResourceByNamePattern("lang_")
  menu:loadTextureByName("lang_" .. menu:getLanguage())
end

local function clamp01(v)
  if v < 0 then return 0 end
  if v > 1 then return 1 end
  return v
end

local function changeOption(step)
  if selected == 0 then
    menu:setMusicVolume(clamp01(menu:getMusicVolume() + step * 0.1))
  elseif selected == 1 then
    menu:setFXVolume(clamp01(menu:getFXVolume() + step * 0.1))
  elseif selected == 2 then
    if menu:getLanguage() == "en" then menu:setLanguage("es") else menu:setLanguage("en") end
    -- the words of every screen come in the new language
    local keep = selected
    menu:changeScreen("options")
    selected = keep
    showCursor()
    return
  end
  menu:playSound("changeOption")
  showOptions()
end

local function leaveOptions()
  if inLevel then menu:changeScreen("pause") else menu:changeScreen("title") end
end

function options_onInit()
  local background = "menu_bg"
  if inLevel then background = "pause_bg" end
  load({ background, "options_heading", "options_items", "slider_track0", "slider_track1",
         "slider_knob0", "slider_knob1", "hint" })
  showOptions()
end

function options_onLeft() changeOption(-1) end
function options_onRight() changeOption(1) end

function options_onSelect()
  if selected == 3 then
    menu:playSound("selectOption")
    leaveOptions()
  else
    changeOption(1)
  end
end

function options_onPause() leaveOptions() end

-- ---- credits
local creditsShown = 0

function credits_onInit()
  creditsShown = 0
  menu:clearLoadedResources()
  menu:loadVideoByName("creditos")
  menu:fadeinResource("creditos", 1.0)
end

function credits_onUpdate(seconds)
  creditsShown = creditsShown + seconds
  if creditsShown >= CREDITS_SECONDS then menu:changeScreen("title") end
end

function credits_onSelect() menu:changeScreen("title") end
function credits_onPause() menu:changeScreen("title") end

-- ---- the level and its pause screen
function ingame_onInit()
  menu:clearLoadedResources()
end

function ingame_onPause()
  menu:pauseGame()
  menu:changeScreen("pause")
end

function pause_onInit()
  load({ "pause_bg", "pause_heading", "pause_items" })
  menu:fadeinResource("pause_bg", 0.25)
end

local function resume()
  menu:resumeGame()
  menu:changeScreen("ingame")
end

function pause_onPause() resume() end

function pause_onSelect()
  menu:playSound("selectOption")
  if selected == 0 then
    resume()
  elseif selected == 1 then
    menu:changeScreen("options")
  else
    menu:resumeGame()
    goToScene(MENU_SCENE)
  end
end

-- ---- shared by every screen
function onInit(name) screen = name end
function onDown() moveCursor(1) end
function onUp() moveCursor(-1) end

-- Callbacks a screen has no use for are quiet no-ops rather than missing functions.
local function none() end
for _, name in ipairs({ "onLeft", "onRight", "onSelect", "onPause", "onLeave", "onSceneLoaded" }) do
  if _G[name] == nil then _G[name] = none end
end
for _, screen in ipairs({ "title", "options", "credits", "ingame", "pause" }) do
  for _, cb in ipairs({ "onInit", "onLeave", "onUp", "onDown", "onLeft", "onRight", "onSelect", "onPause", "onUpdate" }) do
    if _G[screen .. "_" .. cb] == nil then _G[screen .. "_" .. cb] = none end
  end
end
