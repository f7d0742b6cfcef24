#pragma once
// The combo graph of a player character: which attacks start a combo, which
// keys ask for each attack, and which attacks may follow one another inside
// a window of the current attack's animation. Read once from the character's
// combo file and walked every frame by the character's combat states.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/CXMLParser.h"

/// One "attack" element of a combo file.
struct ComboNode {
  bool isRoot = false;          ///< Can start a combo.
  int key1 = -1;                ///< Control action asked for; -1 never pressed.
  int key2 = -1;                ///< Second control action needed too, or -1.
  float timeNextIni = 0.0f;     ///< Window, in seconds of this attack's animation, for the next attack.
  float timeNextEnd = 0.0f;
  std::vector<std::string> neighbors;  ///< Attacks that may follow, in file order.
};

/// Attack name to node, ordered by name.
typedef std::map<std::string, ComboNode> ComboMap;

/// The control action of a combo-file key name, -1 for a name outside the table.
int comboKeyCode(const std::string& keyName);

/// Reads a combo file into a ComboMap; the first node of a name wins.
class XMLComboParser : public CXMLParser {
 public:
  /// "attack" and "neighbor".
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// The end of "attack" stores the node.
  void onEndElement(const std::string& elem) override;
  /// The nodes read so far.
  const ComboMap& getCombos() const { return combos_; }

 private:
  ComboMap combos_;
  ComboNode node_;
  std::string name_;
  bool inAttack_ = false;
};

/// The combo state a player character keeps: the tree, the pending attack and the queued flag.
class ComboTree {
 public:
  /// Asks whether a control action was just pressed (the game's controls by default).
  typedef std::function<bool(int)> PressedQuery;
  /// Asks whether the camera looks within 90 degrees of the character's front (dodge choice).
  typedef std::function<bool()> FacingQuery;

  ComboTree();
  /// Replaces the tree with a copy of combos and lists their names in key order.
  void setComboTree(const ComboMap& combos);
  /// True when a root's keys were just pressed; its name becomes the pending attack.
  bool findStartingAttack(std::string& pendingAttack) const;
  /// Queues the first neighbour asked for inside the current attack's window.
  void findNextAttack(const std::string& currentAttack, float t, std::string& pendingAttack, bool& nextQueued) const;
  /// The node of a name, or null.
  const ComboNode* find(const std::string& name) const;
  /// Every attack name, alphabetical.
  const std::vector<std::string>& getNames() const { return names_; }

  PressedQuery pressed;  ///< Key query.
  FacingQuery facing;    ///< Camera facing query (null: facing).

 private:
  bool asked(const ComboNode& node) const;
  std::string dodgeSwap(const std::string& name) const;
  ComboMap combos_;
  std::vector<std::string> names_;
};
