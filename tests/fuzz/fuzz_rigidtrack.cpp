// The rigid animation track reader (it reads from a path, so the input goes through a file).
#include "game/animation/RigidAnimationTrack.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  RigidAnimationTrack track;
  if (track.read(fuzz::asFile(data, size, ".xml"))) {
    D3DXVECTOR3 p;
    D3DXQUATERNION q;
    track.samplePosition(track.duration * 0.5f, p);
    track.sampleRotation(track.duration * 0.75f, q);
  }
  return 0;
}
