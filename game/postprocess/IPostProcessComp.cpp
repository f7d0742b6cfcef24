/*
 * Default lifecycle for every post-process effect: it joins the manager's name map at init and
 * leaves it on destruction, and start and stop only toggle activation.
 */
#include "game/postprocess/IPostProcessComp.h"

#include "game/core/Entity.h"
#include "game/postprocess/PostProcessManager.h"

IPostProcessComp::~IPostProcessComp() { PostProcessManager::forget(this); }

void IPostProcessComp::init() { PostProcessManager::get().registerComponent(this); }

void IPostProcessComp::start(float, const Vector3*, const PostProcessParams*) { activate(); }

void IPostProcessComp::stop() { deactivate(); }
