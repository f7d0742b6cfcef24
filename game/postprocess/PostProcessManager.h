#pragma once
// Turns the frame the deferred renderer drew into the picture on the screen: the
// HDR stage, then every registered post-process component in the order of its name,
// ping-ponging between the scene target and a screen-size swap target, then
// anti-aliasing into the bound target (the back buffer). Effects are started by name.
#include <map>
#include <string>

#include "game/postprocess/FXAA.h"
#include "game/postprocess/HdrPostProcessChain.h"
#include "game/postprocess/IPostProcessComp.h"
#include "game/postprocess/Smaa.h"
#include "game/render/RenderTexture.h"

class PostProcessManager {
 public:
  /// The instance, built on first use.
  static PostProcessManager& get();
  /// Hooks the chain into the render manager's frame and the fog into the cube maps (once per run).
  static void installIntoFrame();
  /// Forgets a component that is being destroyed (safe during program exit).
  static void forget(IPostProcessComp* component);

  PostProcessManager();
  ~PostProcessManager();
  PostProcessManager(const PostProcessManager&) = delete;
  PostProcessManager& operator=(const PostProcessManager&) = delete;

  /// Level boot: the swap target, the HDR stage, FXAA and SMAA, the four effect entities,
  /// the script switch "debugPostProcess".
  void init();
  /// Stores the component under its owner entity's name (nothing without an owner).
  void registerComponent(IPostProcessComp* component);
  /// Stores the component under the name; a second one under the same name replaces the first.
  void registerNamed(const std::string& name, IPostProcessComp* component);
  /// Removes every entry pointing at the component.
  void unregister(IPostProcessComp* component);
  /// Starts the component registered under the name; false (nothing started) when the name is unknown.
  bool trigger(const std::string& name, float duration, const Vector3* position, const PostProcessParams* params);
  /// The frame pass from the scene target into the bound target.
  void render(RenderTexture* sceneTarget);
  /// The component phase: each active component in name order, swapping when it drew.
  void renderComponents();
  /// Level unload: targets released, map emptied, HDR stage and SMAA reset.
  void reset();
  /// Before the device goes: everything reset holds plus the SMAA tables and the blur pool.
  void releaseDeviceResources();

  /// The HDR stage.
  HdrPostProcessChain& getHdrChain() { return hdrChain; }
  /// The SMAA member.
  Smaa& getSmaa() { return smaa; }
  /// The FXAA member.
  FXAA& getFxaa() { return fxaa; }
  /// The registered components by name.
  const std::map<std::string, IPostProcessComp*>& getComponents() const { return components; }
  /// The picture the next pass reads.
  RenderTexture* getSource() const { return source; }
  /// The target the next pass writes.
  RenderTexture* getTarget() const { return target; }
  /// The manager's half of the ping-pong pair.
  RenderTexture& getSwapTarget() { return swapTarget; }

  bool debugPostProcess = false;  ///< script switch "debugPostProcess"; nothing reads it
  bool useSmaa = true;            ///< SMAA when true, FXAA when false

 private:
  void setFrameShaderParams();
  void finalPass();

  // Declared first so it outlives the member components, which leave it when destroyed.
  std::map<std::string, IPostProcessComp*> components;
  RenderTexture* source = nullptr;
  RenderTexture* target = nullptr;
  RenderTexture swapTarget;
  HdrPostProcessChain hdrChain;
  FXAA fxaa;
  Smaa smaa;
};
