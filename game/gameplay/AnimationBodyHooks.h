#pragma once
// Lets animation move physics: root motion walks the character body, and
// rigid animations place the body of the entity they play on.

/// Installs the body hooks of AnimationComp and RigidAnimationComp (once per run).
void installAnimationBodyHooks();
