#pragma once
// The menu's player as the menu scene starts it until the menu controller,
// which owns it in the end, joins the game: made once, with the intro jingle,
// the menu music and the two option clicks, and the music started.
class MenuSoundPlayer;

/// Makes the player at the first call (loads its four sounds, plays "nerith_menu"); later calls return it.
MenuSoundPlayer& startMenuSounds();
/// The player's per-frame update, when it has been made.
void updateMenuSounds();
/// The player, or null before startMenuSounds.
MenuSoundPlayer* getMenuSounds();
