// The animation XML files: a model's anim_params.xml (its list and one animation's
// parameters), the no-biped skeleton list and a root-motion track.
#include <unordered_map>

#include "game/animation/AnimationParamsLoader.h"
#include "game/animation/AnimationTrackLoader.h"
#include "game/animation/IAnimationLoader.h"
#include "game/animation/XMLAnimationsParser.h"
#include "game/animation/XMLSkeletonParser.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Takes what the list parser hands over and keeps none of it: it only adds up the lengths of the
// names it receives, so each string passed in is actually read.
class Recorder : public IAnimationLoader {
 public:
  void loadAnimation(const std::string&, const std::string& name, float, float, float, float, float) override {
    count += name.size();
  }
  void addTransition(const std::string& a, const std::string& b, float, float) override { count += a.size() + b.size(); }
  size_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  const std::string text = fuzz::text(data, size);
  {
    // Each reader sits in its own block, so its destructor runs on whatever a damaged input left
    // behind before the next reader starts.
    Recorder recorder;
    XMLAnimationsParser list("data/animation/hun/", recorder);
    std::istringstream in(text);
    list.xmlParseStream(in, "anim_params.xml");
  }
  {
    // Reads the same text as the parameters of the single animation named idle.
    AnimationParamsLoader params("idle");
    std::istringstream in(text);
    params.xmlParseStream(in, "anim_params.xml");
  }
  {
    std::unordered_map<std::string, std::string> skeletons;
    XMLSkeletonParser list(skeletons);
    std::istringstream in(text);
    list.xmlParseStream(in, "nobiped.xml");
  }
  {
    AnimationTrackLoader track;
    // This loader takes only a path, so the input goes to this process's scratch .xml file, which
    // is rewritten for each input.
    track.load(fuzz::asFile(data, size, ".xml"));
  }
  return 0;
}
