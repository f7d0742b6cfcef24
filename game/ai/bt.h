#pragma once
// A behaviour tree component. The derived class builds named nodes in
// createTree and registers, under node names, the member functions that act
// (actions) and decide (conditions); its update calls tick. Each tick runs one
// step, from the node where the last one stopped, or else from the root.
#include <map>
#include <string>

#include "game/ai/Ibtnode.h"
#include "game/core/Component.h"
#include "game/core/EventParams.h"

class bt : public Component {
 public:
  bt() = default;
  /// Deletes the nodes and leaves the AI manager's lists.
  ~bt() override;

  /// Builds the tree; the base stores the name.
  virtual void createTree(std::string name);
  /// A named message with its parameters; true when taken. The base takes nothing.
  virtual bool onMessage(std::string name, EventParams* params);

  /// Wraps a member function of the derived class as an action.
  template <class D>
  btaction makeAction(int (D::*f)()) {
    D* self = static_cast<D*>(this);
    return [self, f]() { return (self->*f)(); };
  }
  /// Wraps a member function of the derived class as a condition.
  template <class D>
  btcondition makeCondition(bool (D::*f)()) {
    D* self = static_cast<D*>(this);
    return [self, f]() { return (self->*f)(); };
  }

  /// Creates the root (a plain node) and clears the current node; registers the condition and action when given.
  Ibtnode* createRoot(const std::string& name, int kind, btcondition condition, btaction action);
  /// Appends a plain node to the named parent's children.
  Ibtnode* addChild(const std::string& parent, const std::string& child, int kind, btcondition condition,
                    btaction action);
  /// addChild with a share for a random parent.
  Ibtnode* addWeightedChild(const std::string& parent, const std::string& child, int kind, btcondition condition,
                            btaction action, int weight);
  /// Appends a decorator; its condition is the given one or one that answers false.
  Ibtnode* addDecoratorChild(const std::string& parent, const std::string& child, int kind,
                             btcondition condition, btaction action, bool done, bool runOnce, bool flag,
                             bool filter);
  /// A new plain node under the name, or null when the name is taken.
  Ibtnode* createNode(const std::string& name);
  /// A new decorator under the name, or null when the name is taken.
  Ibtnode* createDecoratorNode(const std::string& name, bool done, bool runOnce, bool flag, bool filter);
  /// Registers the action under the name unless one is registered already (the first stays).
  void addAction(const std::string& name, btaction action);
  /// Registers the condition under the name unless one is registered already (the first stays).
  void addCondition(const std::string& name, btcondition condition);
  /// The node of that name, or null.
  Ibtnode* findNode(const std::string& name) const;

  /// One step: ticks the current node, or the root when there is none.
  void tick();
  /// Runs the named action: 1 (done) without running anything when none is registered.
  int runAction(const std::string& name);
  /// The named condition: true when none is registered; a decorator-kind node answers "not done".
  bool testCondition(const std::string& name);
  /// runAction for a node, through its cached handle.
  int runAction(const Ibtnode* node);
  /// testCondition for a node, through its cached handle.
  bool testCondition(const Ibtnode* node);

  /// Where the next tick starts, or null for the root.
  Ibtnode* getCurrentNode() const { return current_; }
  /// The next tick starts at the root.
  void clearCurrentNode() { current_ = nullptr; }
  /// The named node becomes current when it exists; otherwise nothing changes.
  void setCurrentNode(const std::string& name);
  /// Sets the current node directly (null = the root); used by the nodes' ticks.
  void setCurrentNode(Ibtnode* node) { current_ = node; }
  /// The root, or null.
  Ibtnode* getRoot() const { return root_; }
  /// The name given to createTree.
  const std::string& getTreeName() const { return treeName_; }
  /// The name of the last action run (empty before any).
  const std::string& getCurrentActionName() const;

 private:
  Ibtnode* enter(Ibtnode* node);
  Ibtnode* attach(const std::string& parent, Ibtnode* child, int kind, btcondition condition, btaction action);

  std::map<std::string, Ibtnode*> nodes_;
  std::map<std::string, btaction> actions_;
  std::map<std::string, btcondition> conditions_;
  Ibtnode* root_ = nullptr;
  Ibtnode* current_ = nullptr;
  std::string treeName_;
  // Points at a key of actions_, so a tick stores the name without copying it.
  const std::string* currentAction_ = nullptr;
};
