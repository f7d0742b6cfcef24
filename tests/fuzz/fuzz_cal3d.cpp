// Cal3D files through our wrappers, picked by their magic: a skeleton alone; an
// animation or a mesh for the sample character's skeleton. What the wrappers
// accept is then played (animations) the way a character uses it.
#include <cstring>

#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/ModelWrapper.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  if (size < 4) return 0;
  std::string why;
  CoreModelWrapper model("fuzz");
  if (std::memcmp(data, "CSF", 4) == 0) {
    model.loadSkeletonFile(fuzz::asFile(data, size, ".csf"), &why);
    return 0;
  }
  if (!model.loadSkeletonFile("data/animation/hun/hun.csf", &why)) return 0;
  if (std::memcmp(data, "CMF", 4) == 0) {
    model.loadMeshFileChecked(fuzz::asFile(data, size, ".cmf"), &why);
    return 0;
  }
  const int id = model.loadAnimationFile(fuzz::asFile(data, size, ".caf"), "fuzz", &why);
  if (id < 0) return 0;
  ModelWrapper instance(&model);
  instance.getMixer()->blendCycle(id, 1.0f, 0.0f);
  instance.getMixer()->executeAction(id, 0.1f, 0.1f);
  for (int step = 0; step < 4; ++step) instance.update(0.4f);
  return 0;
}
