/*
 * Keeps the tree's nodes, actions and conditions in three maps keyed by node name, and caches in
 * each node pointers to its own action and condition so ticks skip the look-ups. Nodes and
 * handlers may be registered in either order: whichever comes second links the pointer, and
 * std::map entries never move, so the pointers stay valid while the tree lives. Building starts
 * with createRoot; children then name an existing parent, and tick hands control to a node that
 * calls back into runAction, testCondition and setCurrentNode.
 */
#include "game/ai/bt.h"

#include <cassert>

#include "game/ai/AIManager.h"
#include "game/ai/btnode.h"
#include "game/ai/btnodeDecorator.h"

namespace {
// Gives getCurrentActionName a reference that stays valid before any action has run.
const std::string kNoAction;
}

// Leaves the manager's lists before deleting the nodes, which the tree owns: every node made by
// createNode or createDecoratorNode is entered in nodes_.
bt::~bt() {
  AIManager::get().unregisterBehaviourTree(this);
  for (auto& entry : nodes_) delete entry.second;
}

void bt::createTree(std::string name) { treeName_ = std::move(name); }

bool bt::onMessage(std::string, EventParams*) { return false; }

// Links handlers registered before the node existed; a later addAction or addCondition links the
// rest.
Ibtnode* bt::enter(Ibtnode* node) {
  nodes_.emplace(node->name, node);
  const auto a = actions_.find(node->name);
  if (a != actions_.end()) node->action = &a->second;
  const auto c = conditions_.find(node->name);
  if (c != conditions_.end()) node->condition = &c->second;
  return node;
}

Ibtnode* bt::createNode(const std::string& name) {
  if (nodes_.count(name) != 0) return nullptr;
  return enter(new btnode(name));
}

Ibtnode* bt::createDecoratorNode(const std::string& name, bool done, bool runOnce, bool flag, bool filter) {
  if (nodes_.count(name) != 0) return nullptr;
  return enter(new btnodeDecorator(name, done, runOnce, flag, filter));
}

void bt::addAction(const std::string& name, btaction action) {
  const auto inserted = actions_.emplace(name, std::move(action));
  // A second registration under a name is dropped, so the node keeps pointing at the first
  // handler.
  if (!inserted.second) return;
  const auto n = nodes_.find(name);
  if (n != nodes_.end()) n->second->action = &inserted.first->second;
}

void bt::addCondition(const std::string& name, btcondition condition) {
  const auto inserted = conditions_.emplace(name, std::move(condition));
  if (!inserted.second) return;
  const auto n = nodes_.find(name);
  if (n != nodes_.end()) n->second->condition = &inserted.first->second;
}

Ibtnode* bt::findNode(const std::string& name) const {
  const auto it = nodes_.find(name);
  return it == nodes_.end() ? nullptr : it->second;
}

Ibtnode* bt::createRoot(const std::string& name, int kind, btcondition condition, btaction action) {
  Ibtnode* node = createNode(name);
  assert(node != nullptr && "node name used twice");
  if (node == nullptr) return nullptr;
  node->kind = kind;
  if (condition) addCondition(name, std::move(condition));
  if (action) addAction(name, std::move(action));
  // A new root also clears the current node, so the next tick starts from it rather than from a
  // node left over from earlier.
  root_ = node;
  current_ = nullptr;
  return node;
}

Ibtnode* bt::attach(const std::string& parent, Ibtnode* child, int kind, btcondition condition, btaction action) {
  Ibtnode* p = findNode(parent);
  // Both are errors of the derived class's tree, not of data.
  assert(p != nullptr && "parent node missing");
  assert(child != nullptr && "node name used twice");
  if (p == nullptr || child == nullptr) return nullptr;
  // Children form both a vector and a nextSibling chain; the chain is what sequences and finished
  // actions follow to the next step.
  if (!p->children.empty()) p->children.back()->nextSibling = child;
  p->children.push_back(child);
  child->parent = p;
  child->kind = kind;
  if (condition) addCondition(child->name, std::move(condition));
  if (action) addAction(child->name, std::move(action));
  return child;
}

Ibtnode* bt::addChild(const std::string& parent, const std::string& child, int kind, btcondition condition,
                      btaction action) {
  return attach(parent, createNode(child), kind, std::move(condition), std::move(action));
}

Ibtnode* bt::addWeightedChild(const std::string& parent, const std::string& child, int kind,
                              btcondition condition, btaction action, int weight) {
  Ibtnode* node = addChild(parent, child, kind, std::move(condition), std::move(action));
  if (node != nullptr) node->weight = weight;
  return node;
}

Ibtnode* bt::addDecoratorChild(const std::string& parent, const std::string& child, int kind,
                               btcondition condition, btaction action, bool done, bool runOnce, bool flag,
                               bool filter) {
  // A decorator always gets a condition, because testCondition answers true for a node without one
  // and only reaches the done check when one is set.
  if (!condition) condition = []() { return false; };
  return attach(parent, createDecoratorNode(child, done, runOnce, flag, filter), kind, std::move(condition),
                std::move(action));
}

void bt::tick() {
  Ibtnode* node = current_ != nullptr ? current_ : root_;
  if (node != nullptr) node->tick(this);
}

int bt::runAction(const std::string& name) {
  const auto it = actions_.find(name);
  // 1 means done, so a node without a registered action finishes at once instead of holding the
  // tree on itself.
  if (it == actions_.end()) return 1;
  currentAction_ = &it->first;
  return it->second();
}

int bt::runAction(const Ibtnode* node) {
  if (node->action == nullptr) return 1;
  currentAction_ = &node->name;
  return (*node->action)();
}

bool bt::testCondition(const std::string& name) {
  const auto it = conditions_.find(name);
  if (it == conditions_.end()) return true;
  const Ibtnode* node = findNode(name);
  // A decorator-kind node is judged by its done flag, never by its registered function.
  if (node != nullptr && node->kind == BT_DECORATOR) return !node->isDone();
  return it->second();
}

bool bt::testCondition(const Ibtnode* node) {
  if (node->condition == nullptr) return true;
  if (node->kind == BT_DECORATOR) return !node->isDone();
  return (*node->condition)();
}

void bt::setCurrentNode(const std::string& name) {
  Ibtnode* node = findNode(name);
  if (node != nullptr) current_ = node;
}

const std::string& bt::getCurrentActionName() const {
  return currentAction_ != nullptr ? *currentAction_ : kNoAction;
}
