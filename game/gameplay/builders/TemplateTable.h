#pragma once
// The scene templates served by the gameplay side: each template word of a
// scene file's obj element chooses the builder (or, for a few, the plain
// builder plus a component) that turns it into an entity. Templates whose
// builders are not registered build plain scenery.

/// Registers the player, camera and spline builders and the component-only templates.
void registerTemplateTable();
