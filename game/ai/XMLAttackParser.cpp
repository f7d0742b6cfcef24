/*
 * Builds one attack record from a file. "parameters" starts the record, and "stele" and "collider"
 * elements append trails and colliders to it. Any other element is ignored.
 */
#include "game/ai/XMLAttackParser.h"

#include "game/core/AttributeMap.h"
#include "game/core/Log.h"

void XMLAttackParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "parameters") {
    // Each "parameters" element replaces the record, dropping the steles and colliders gathered
    // for the previous one.
    attack_.reset(new AttackInfo);
    attack_->comboType = atts.getInt("combo_type", -1);
    attack_->damageType = atts.getInt("damage_type", 0);
    attack_->timeStartBlocked = atts.getFloat("time_start_blocked", 0.0f);
    attack_->timeEndBlocked = atts.getFloat("time_end_blocked", 0.0f);
    attack_->impactType = atts.getInt("impact_type", 0);
    attack_->canMove = atts.getBool("canMove", false);
    attack_->unlockType = atts.getBool("unlock_type", false);
    return;
  }
  if (elem != "stele" && elem != "collider") return;
  // Trails and colliders belong to an attack record; without one there is nothing to add them to.
  if (!attack_) {
    // The element is logged and dropped. Elements that follow it still load once a "parameters"
    // element has appeared.
    Log::error("attack file %s: <%s> before <parameters> is skipped", fileName_.c_str(), elem.c_str());
    return;
  }
  if (elem == "stele") {
    SteleInfo stele;
    stele.type = atts.getInt("type", -1);
    stele.timeIn = atts.getFloat("time_in", 0.0f);
    stele.timeOut = atts.getFloat("time_out", 0.0f);
    attack_->steles.push_back(stele);
    return;
  }
  ColliderInfo collider;
  // When attributes are missing, a collider has origin 1, type -1, size 0.5, speed 1, times 0 and
  // a zero offset.
  collider.origin = atts.getInt("origin", 1);
  collider.timeIn = atts.getFloat("time_in", 0.0f);
  collider.timeOut = atts.getFloat("time_out", 0.0f);
  collider.type = atts.getInt("type", -1);
  collider.size = atts.getFloat("size", 0.5f);
  collider.speed = atts.getFloat("speed", 1.0f);
  collider.offset = atts.getVector3("offset", Vector3());
  attack_->colliders.push_back(collider);
}
