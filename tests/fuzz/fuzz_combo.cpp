// A player's combo file (data/IA/<character>/combo.xml), then the tree walked
// as the combat states walk it with every key held: the starting attack and,
// through each attack's window, the one that follows.
#include "game/ai/ComboTree.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  XMLComboParser reader;
  std::istringstream in(fuzz::text(data, size));
  reader.xmlParseStream(in, "combo.xml");
  ComboTree tree;
  tree.pressed = [](int) { return true; };
  tree.facing = [] { return false; };
  tree.setComboTree(reader.getCombos());
  std::string pending;
  tree.findStartingAttack(pending);
  for (const std::string& name : tree.getNames()) {
    const ComboNode* node = tree.find(name);
    bool queued = false;
    tree.findNextAttack(name, 0.5f * (node->timeNextIni + node->timeNextEnd), pending, queued);
  }
  return 0;
}
