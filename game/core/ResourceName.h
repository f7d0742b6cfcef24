#pragma once
// Names of data files that scripts hand to the engine ("scene0/rock", "creditos",
// "enter_checkpoint"): each is joined to the folder of its kind, so a name that is
// absolute or walks up with ".." would reach any file of the machine.
#include <string>

/// Why name would leave the folder it is joined to: null when it stays inside. A name is
/// refused when it is absolute ("/x", "\x", "C:x") or has a ".." part between "/" or "\"
/// (even one that comes back down, as "a/../b": what a part names may be a link).
const char* resourceNameLeavesFolder(const std::string& name);

/// True when name stays inside its folder; otherwise one error naming the caller (as
/// "menu: loadTextureByName") and the name, and false: the caller then does nothing.
bool acceptResourceName(const char* caller, const std::string& name);
