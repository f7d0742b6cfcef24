/*
 * Constructs the exported class in its enabled state.
 */
#include "max_plugin/VertexNormalsControl.h"

// normals_ is left to Tab's default construction.
VertexNormalsControl::VertexNormalsControl() : enabled_(true) {}
