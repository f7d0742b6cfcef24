#pragma once
// Reads one attack file: a "parameters" element makes the record, "stele" and
// "collider" elements add to it wherever they stand.
#include <memory>
#include <string>

#include "game/ai/AttackInfo.h"
#include "game/core/CXMLParser.h"

class XMLAttackParser : public CXMLParser {
 public:
  /// The file name is only used in messages.
  explicit XMLAttackParser(const std::string& fileName = std::string()) : fileName_(fileName) {}
  /// "parameters", "stele" and "collider".
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// The record made by the last "parameters" element, or null.
  std::unique_ptr<AttackInfo>& getAttack() { return attack_; }

 private:
  std::string fileName_;
  std::unique_ptr<AttackInfo> attack_;
};
