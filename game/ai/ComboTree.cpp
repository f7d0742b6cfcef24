/*
 * Turns combo-file elements into ComboNodes and walks them every frame. The parser fills a map
 * while an "attack" element is open. setComboTree copies that map and lists its names in key
 * order. findStartingAttack opens a combo from a root whose keys were just pressed, and
 * findNextAttack queues one follower inside the current attack's window. Both finders report
 * through their reference arguments and apply the dodge side swap.
 */
#include "game/ai/ComboTree.h"

#include "game/core/AttributeMap.h"
#include "game/core/ControlSettings.h"

// An unknown name gets -1, which asked treats as never pressed for key1 and as not needed for
// key2.
int comboKeyCode(const std::string& keyName) {
  static const struct {
    const char* name;
    int code;
  } kKeys[] = {{"ATTACK_1", 5}, {"ATTACK_2", 6}, {"HAB_UNLOCK", 7}, {"HAB_1", 8},
               {"HAB_2", 9},    {"DODGE_R", 10}, {"DODGE_L", 11}};
  for (const auto& k : kKeys)
    if (keyName == k.name) return k.code;
  return -1;
}

void XMLComboParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "attack") {
    node_ = ComboNode();
    name_ = atts.getString("name", "");
    node_.isRoot = atts.getBool("is_root", false);
    node_.key1 = comboKeyCode(atts.getString("key1", ""));
    node_.key2 = comboKeyCode(atts.getString("key2", ""));
    node_.timeNextIni = atts.getFloat("time_next_ini", 0.0f);
    node_.timeNextEnd = atts.getFloat("time_next_end", 0.0f);
    inAttack_ = true;
  } else if (elem == "neighbor" && inAttack_) {
    node_.neighbors.push_back(atts.getString("name", ""));
  }
}

void XMLComboParser::onEndElement(const std::string& elem) {
  if (elem != "attack" || !inAttack_) return;
  // insert keeps an entry that is already there, so a later attack of the same name is discarded.
  combos_.insert(std::make_pair(name_, node_));
  inAttack_ = false;
}

ComboTree::ComboTree() {
  pressed = [](int action) { return action >= 0 && ControlSettings::get().isActionJustPressed(action); };
}

void ComboTree::setComboTree(const ComboMap& combos) {
  combos_ = combos;
  names_.clear();
  for (const auto& entry : combos_) names_.push_back(entry.first);
}

const ComboNode* ComboTree::find(const std::string& name) const {
  auto it = combos_.find(name);
  return it == combos_.end() ? nullptr : &it->second;
}

bool ComboTree::asked(const ComboNode& node) const {
  if (node.key1 < 0 || !pressed(node.key1)) return false;
  return node.key2 < 0 || pressed(node.key2);
}

std::string ComboTree::dodgeSwap(const std::string& name) const {
  // A dodge is named for the screen side; seen from the front the sides swap.
  if ((name == "dodgeL" || name == "dodgeR") && facing && !facing()) return name == "dodgeL" ? "dodgeR" : "dodgeL";
  return name;
}

// names_ is alphabetical, so when two roots are asked for in the same frame the first name wins.
bool ComboTree::findStartingAttack(std::string& pendingAttack) const {
  for (const std::string& name : names_) {
    const ComboNode& node = combos_.find(name)->second;
    if (!node.isRoot || !asked(node)) continue;
    pendingAttack = dodgeSwap(name);
    return true;
  }
  return false;
}

void ComboTree::findNextAttack(const std::string& currentAttack, float t, std::string& pendingAttack,
                               bool& nextQueued) const {
  // Once an attack is queued, later presses are ignored until the caller clears the flag it passed
  // in.
  if (nextQueued) return;
  const ComboNode* node = find(currentAttack);
  // The window is open at both ends: with 0.2 to 0.5, t = 0.3 looks at the neighbours, while t =
  // 0.2 and t = 0.5 do not.
  if (node == nullptr || !(node->timeNextIni < t && t < node->timeNextEnd)) return;
  for (const std::string& next : node->neighbors) {
    const ComboNode* neighbor = find(next);
    if (neighbor == nullptr || !asked(*neighbor)) continue;
    pendingAttack = dodgeSwap(next);
    nextQueued = true;
    return;
  }
}
