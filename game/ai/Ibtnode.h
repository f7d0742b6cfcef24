#pragma once
// The node base of a behaviour tree. Nodes belong to their tree (bt) and are
// linked both ways: children in insertion order, the parent, and the next
// sibling that a completed action climbs to under a sequence.
#include <functional>
#include <string>
#include <vector>

class bt;

/// An action of a tree: 0 = still running, any other value = done.
typedef std::function<int()> btaction;
/// A condition of a tree.
typedef std::function<bool()> btcondition;

/// How a plain node behaves when ticked.
enum btkind {
  BT_RANDOM = 0,     ///< picks one child by weight
  BT_SEQUENCE = 1,   ///< ticks its first child; completed actions move on to the next sibling
  BT_PRIORITY = 2,   ///< ticks the first child whose condition holds
  BT_ACTION = 3,     ///< runs the action registered under its name
  BT_DECORATOR = 5,  ///< decorator marker: its condition answers from the done flag
};

class Ibtnode {
 public:
  /// A node of kind 0 without parent, children or weight.
  explicit Ibtnode(const std::string& name_) : name(name_) {}
  Ibtnode(const Ibtnode&) = delete;
  Ibtnode& operator=(const Ibtnode&) = delete;
  virtual ~Ibtnode() = default;

  /// One step of the node inside its tree; the base does nothing.
  virtual void tick(bt* tree);
  /// The decorator's done flag; plain nodes are never done.
  virtual bool isDone() const { return false; }

  std::string name;                 ///< Unique in the tree; also the key of its action and condition.
  int kind = 0;                     ///< One of btkind; kinds 4 and above do nothing on a plain node.
  std::vector<Ibtnode*> children;   ///< In insertion order; owned by the tree.
  Ibtnode* parent = nullptr;        ///< None for the root.
  Ibtnode* nextSibling = nullptr;   ///< The child added after this one under the same parent.
  int weight = 0;                   ///< Share under a random node; 0 = the default share.

  // Handles into the tree's tables, resolved when either side is registered, so a
  // tick never looks a name up.
  const btaction* action = nullptr;
  const btcondition* condition = nullptr;
};
