// Attack files read into records, the collider windows of an attack, the
// damage table, and the combo graph walked by key presses.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "game/ai/AttacksComp.h"
#include "game/ai/ComboTree.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/physics/BulletPhysicsManager.h"
#include "tests/game/animation/TempDir.h"

namespace {

// The expectations below show that a.xml.old is read as a second attack named "a", c.xml is
// dropped because it has no parameters element, d.txt is ignored, and the truncated e.xml is still
// kept.
TEST(AttackFiles, ReadIntoRecordsWithTheFirstFileOfANameWinningAndBrokenOnesSkipped) {
  TempDir dir;
  dir.write("a.xml",
            "<attack><parameters combo_type=\"1\" damage_type=\"2\" time_start_blocked=\"0.1\" "
            "time_end_blocked=\"0.4\" canMove=\"yes\" unlock_type=\"true\"/>"
            "<stele type=\"1\" time_in=\"0.05\" time_out=\"0.3\"/>"
            "<x><collider origin=\"3\" time_in=\"0.2\" time_out=\"0.5\" type=\"2\" size=\"0.7\" speed=\"2\" "
            "offset=\"1 2 3\"/></x></attack>");
  // Its combo_type of 5 never shows up, because a->comboType stays 1 below: the first record read
  // under a name is the one kept.
  dir.write("a.xml.old", "<attack><parameters combo_type=\"5\"/></attack>");  // same name "a", listed second
  dir.write("b.xml", "<attack><stele type=\"0\"/><parameters/><collider/></attack>");  // stele before parameters
  dir.write("c.xml", "<attack><stele type=\"0\"/><collider/></attack>");              // no parameters at all
  dir.write("d.txt", "<attack><parameters/></attack>");                                  // not an attack file
  dir.write("e.xml", "<attack><parameters damage_type=\"3\"/><stele type=\"2\"/><broken");  // cut short

  AttacksComp attacks;
  attacks.loadFolder(dir.path);
  std::set<std::string> names;
  for (const auto& entry : attacks.getAttacks()) names.insert(entry.first);
  // Collecting the keys into a std::set makes the check independent of the order in which the
  // container iterates.
  EXPECT_EQ(names, (std::set<std::string>{"a", "b", "e"}));

  const AttackInfo* a = attacks.find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->comboType, 1);
  EXPECT_EQ(a->damageType, 2);
  EXPECT_FLOAT_EQ(a->timeStartBlocked, 0.1f);
  EXPECT_FLOAT_EQ(a->timeEndBlocked, 0.4f);
  // impactType stays 0 even though impactFromDamageType(2) returns 2, so loading does not derive
  // it from damage_type.
  EXPECT_EQ(a->impactType, 0);
  // The file sets canMove="yes" and unlock_type="true", and both are read as true.
  EXPECT_TRUE(a->canMove);
  EXPECT_TRUE(a->unlockType);
  ASSERT_EQ(a->steles.size(), 1u);
  EXPECT_EQ(a->steles[0].type, 1);
  // The file wraps the collider in an <x> element, and it is still found.
  ASSERT_EQ(a->colliders.size(), 1u);  // nesting does not matter
  const ColliderInfo& c = a->colliders[0];
  EXPECT_EQ(c.origin, 3);
  EXPECT_FLOAT_EQ(c.timeIn, 0.2f);
  EXPECT_EQ(c.type, 2);
  EXPECT_FLOAT_EQ(c.size, 0.7f);
  EXPECT_FLOAT_EQ(c.speed, 2.0f);
  // The offset text "1 2 3" is read as x, y, z, so z is 3.
  EXPECT_FLOAT_EQ(c.offset.z, 3.0f);
  // This returns the time_in of the first collider, which is 0.2 for this file.
  EXPECT_FLOAT_EQ(attacks.getFirstColliderTimeIn("a"), 0.2f);

  // The stele before the record is dropped; the collider after it, with its defaults, is kept.
  const AttackInfo* b = attacks.find("b");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->steles.empty());
  ASSERT_EQ(b->colliders.size(), 1u);
  // The collider has no attributes, so origin 1 and size 0.5 are the defaults. An empty parameters
  // element leaves comboType at -1.
  EXPECT_EQ(b->colliders[0].origin, 1);
  EXPECT_FLOAT_EQ(b->colliders[0].size, 0.5f);
  EXPECT_EQ(b->comboType, -1);
  // A file cut short keeps what was read before the error.
  ASSERT_NE(attacks.find("e"), nullptr);
  EXPECT_EQ(attacks.find("e")->damageType, 3);
  EXPECT_EQ(attacks.find("e")->steles.size(), 1u);

  // An attack no file describes answers harmless defaults.
  EXPECT_EQ(attacks.getComboType("nothing"), -1);
  EXPECT_FLOAT_EQ(attacks.getTimeStartBlocked("nothing"), 0.0f);
  EXPECT_FLOAT_EQ(attacks.getTimeEndBlocked("nothing"), 0.0f);
  EXPECT_FALSE(attacks.canMove("nothing"));
  EXPECT_FLOAT_EQ(attacks.getFirstColliderTimeIn("nothing"), 0.0f);
  // These two calls return nothing; the check is only that an unknown name is tolerated.
  attacks.updateColliders("nothing", 1.0f);
  attacks.resetSteles("nothing");
}

TEST(AttackFiles, AMissingFolderLoadsNothing) {
  AttacksComp attacks;
  // A folder that cannot be opened leaves the map empty rather than failing.
  attacks.loadFolder("/nonexistent/attacks/");
  EXPECT_TRUE(attacks.getAttacks().empty());
}

TEST(AttackDamage, DamageAndImpactFollowTheDamageType) {
  const struct {
    int damageType;
    int low, high, impact;
  } cases[] = {{0, 11, 20, 1}, {1, 21, 40, 1}, {2, 41, 60, 2}, {3, 2000, 2000, 0}, {7, 0, 0, 0}, {-1, 0, 0, 0}};
  for (const auto& c : cases) {
    const int damage = AttacksComp::randomDamage(c.damageType);
    EXPECT_GE(damage, c.low) << c.damageType;
    EXPECT_LE(damage, c.high) << c.damageType;
    EXPECT_EQ(AttacksComp::impactFromDamageType(c.damageType), c.impact) << c.damageType;
  }
  EXPECT_EQ(AttacksComp::getBoneName(1), "Bip001 R Hand");
  EXPECT_EQ(AttacksComp::getBoneName(4), "Bip001");
  // An origin code with no bone gives an empty name.
  EXPECT_EQ(AttacksComp::getBoneName(9), "");
}

TEST(AttackTimeline, ACollidersEntityLivesStrictlyInsideItsWindow) {
  // Physics is initialised first because updateColliders spawns collider entities.
  BulletPhysicsManager::get().init();
  TempDir dir;
  dir.write("jab.xml",
            "<a><parameters/><stele type=\"7\" time_in=\"0.0\" time_out=\"0.1\"/>"
            "<collider origin=\"9\" time_in=\"0.2\" time_out=\"0.5\"/></a>");
  EntityManager& em = EntityManager::get();
  // The fighter is created with new and handed to the EntityManager, which em.clear() empties at
  // the end.
  Entity* fighter = new Entity;
  fighter->setName("fighter");
  fighter->setTag("fighter");
  AttacksComp* attacks = new AttacksComp;
  fighter->addComponent(attacks);
  em.addEntity(fighter);
  attacks->loadFolder(dir.path);
  auto colliderAlive = [&] {
    // The spawned collider is found under the name "fighter_" with the tag "CombatCollider". Any
    // non-zero removal mark counts as not alive.
    Entity* e = em.getEntityByName("fighter_");
    return e != nullptr && e->getTag() == "CombatCollider" && e->getRemovalMark() == 0;
  };
  const struct {
    float t;
    bool alive;
  } steps[] = {{0.1f, false}, {0.2f, false}, {0.21f, true}, {0.5f, true}, {0.51f, false}, {0.6f, false}};
  for (const auto& step : steps) {
    attacks->updateColliders("jab", step.t);
    em.update();
    em.update();
    EXPECT_EQ(colliderAlive(), step.alive) << "t " << step.t;
  }
  // A trail whose window passed before the first update is marked without being switched on.
  attacks->updateSteles("jab", 0.3f);
  // The stele's window of 0.0 to 0.1 is already past at 0.3, yet active is set.
  EXPECT_TRUE(attacks->find("jab")->steles[0].active);
  attacks->resetSteles("jab");
  EXPECT_FALSE(attacks->find("jab")->steles[0].active);
  // Both managers are cleared so that later tests start empty.
  em.clear();
  BulletPhysicsManager::get().clear();
}

ComboMap parseCombos(const std::string& text) {
  XMLComboParser parser;
  std::istringstream in(text);
  // EXPECT_TRUE records a failure but does not stop the helper, so whatever was parsed is still
  // returned.
  EXPECT_TRUE(parser.xmlParseStream(in, "combo"));
  return parser.getCombos();
}

TEST(Combos, KeysRootsAndWindowsDecideTheNextAttack) {
  EXPECT_EQ(comboKeyCode("ATTACK_1"), 5);
  EXPECT_EQ(comboKeyCode("DODGE_L"), 11);
  // Key names are matched case-sensitively, so the lowercase spelling gives -1.
  EXPECT_EQ(comboKeyCode("attack_1"), -1);

  const ComboMap combos = parseCombos(
      "<c><attack name=\"b\" is_root=\"true\" key1=\"ATTACK_1\" key2=\"ATTACK_2\"/>"
      "<attack name=\"a\" is_root=\"true\" key1=\"ATTACK_1\" time_next_ini=\"0.1\" time_next_end=\"0.3\">"
      "<neighbor name=\"b\"/><neighbor name=\"c\"/></attack>"
      "<attack name=\"c\" key1=\"ATTACK_2\"/><attack name=\"a\" key1=\"HAB_1\"/>"
      "<attack name=\"x\" is_root=\"1\" key1=\"JUMP\"/></c>");
  // There are five attack elements but only four entries: the duplicate "a" is dropped, while "x"
  // is kept even though its key JUMP maps to -1.
  ASSERT_EQ(combos.size(), 4u);
  EXPECT_EQ(combos.at("a").key1, 5);  // the first "a" stays
  EXPECT_EQ(combos.at("b").key2, 6);
  EXPECT_EQ(combos.at("x").key1, -1);

  ComboTree tree;
  std::set<int> down;
  // The tree asks about keys through this callback, which answers from the down set.
  tree.pressed = [&](int action) { return down.count(action) != 0; };
  tree.setComboTree(combos);
  // getNames returns the names in sorted order.
  EXPECT_EQ(tree.getNames(), (std::vector<std::string>{"a", "b", "c", "x"}));

  std::string pending;
  // With no key held, no root can start and the call returns false.
  EXPECT_FALSE(tree.findStartingAttack(pending));
  down = {5, 6};  // both roots asked for: the alphabetically first starts
  ASSERT_TRUE(tree.findStartingAttack(pending));
  EXPECT_EQ(pending, "a");

  // The next attack counts only strictly inside the window, and the first neighbour listed wins.
  const struct {
    float t;
    bool queued;
  } times[] = {{0.1f, false}, {0.2f, true}, {0.3f, false}};
  for (const auto& step : times) {
    bool queued = false;
    // pending is cleared at each step so that a name left from an earlier step cannot pass the
    // check.
    pending.clear();
    tree.findNextAttack("a", step.t, pending, queued);
    EXPECT_EQ(queued, step.queued) << step.t;
    if (queued) {
      EXPECT_EQ(pending, "b");
    }
  }
  // With only 6 held, "b" is skipped even though its key2 is 6, because its key1 is 5. "c", whose
  // key1 is 6, is queued instead.
  down = {6};
  bool queued = false;
  tree.findNextAttack("a", 0.2f, pending, queued);
  EXPECT_TRUE(queued);
  EXPECT_EQ(pending, "c");
  // Nothing more once one is queued.
  down = {5, 6};
  // queued is already true, so pending stays "c" even though b's key 5 is now held.
  tree.findNextAttack("a", 0.2f, pending, queued);
  EXPECT_EQ(pending, "c");
}

TEST(Combos, ADodgeSeenFromTheFrontSwapsSides) {
  ComboTree tree;
  // Key code 11 is the value comboKeyCode gives for DODGE_L.
  tree.pressed = [](int action) { return action == 11; };
  tree.setComboTree(parseCombos("<c><attack name=\"dodgeL\" is_root=\"true\" key1=\"DODGE_L\"/></c>"));
  bool facing = true;
  tree.facing = [&] { return facing; };
  std::string pending;
  ASSERT_TRUE(tree.findStartingAttack(pending));
  EXPECT_EQ(pending, "dodgeL");
  facing = false;
  ASSERT_TRUE(tree.findStartingAttack(pending));
  // When facing reports false, the name is swapped to "dodgeR", which has no entry in the combo
  // map.
  EXPECT_EQ(pending, "dodgeR");
}

}  // namespace
