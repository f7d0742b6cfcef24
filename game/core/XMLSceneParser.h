#pragma once
// Turns a level's scene files into entities: every obj element becomes one
// entity whose template picks the builder that attaches its components. One
// parser reads all files of one scene load, so the player entity is made once,
// right after both playable characters exist. Each element is handled under
// the render mutex, so a loading thread can draw between elements.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/CXMLParser.h"
#include "game/core/EntityBuilder.h"

class Component;
class Entity;

class XMLSceneParser : public CXMLParser {
 public:
  /// Makes the builder of a template (the gameplay side registers one per template).
  typedef std::unique_ptr<EntityBuilder> (*BuilderFactory)();
  /// Makes a component with its defaults (templates served by the plain builder).
  typedef Component* (*ComponentFactory)();

  XMLSceneParser() = default;
  /// An obj left open by a broken file is registered half-built so the level's unload frees it.
  ~XMLSceneParser() override;

  /// Handles obj, the elements inside it and camera properties.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Registers and finishes the entity at the end of its obj; other ends go to the builder.
  void onEndElement(const std::string& elem) override;

  /// Parses one scene file; one that exists and does not read is reported as one error
  /// naming it, its line and its fault, with what of it stays in the level (the objects
  /// read before the fault, an obj the fault cut kept unfinished). False when it did not read.
  bool parseSceneFile(const std::string& path);

  /// Whether the player entity has been made during this load.
  bool isPlayerBuilt() const { return playerBuilt_; }

  /// Registers the builder for a template (exact, case-sensitive name); replaces an earlier one.
  static void registerBuilder(const std::string& templateName, BuilderFactory factory);
  /// Serves a template with the plain builder plus these components, attached in order after beginEntity.
  static void registerComponentTemplate(const std::string& templateName, const std::vector<ComponentFactory>& components);
  /// Registers the builder of the player entity.
  static void registerPlayerBuilder(BuilderFactory factory);
  /// Forgets every registration (tests).
  static void clearBuilders();
  /// Whether the name is one of the game's templates (the rest build plain scenery).
  static bool isKnownTemplate(const std::string& templateName);

 private:
  void startObj(const AttributeMap& atts);
  void endObj();
  // An obj a fault left open goes to the level half-built (its unload frees it); its name, or empty.
  std::string keepUnfinished();
  std::unique_ptr<EntityBuilder> makeBuilder(const std::string& templateName) const;

  bool playerBuilt_ = false;
  std::unique_ptr<EntityBuilder> currentBuilder_;
  Entity* currentEntity_ = nullptr;
  int skipDepth_ = 0;
  int nestedObjs_ = 0;  // > 0 inside an obj without template: everything in it is ignored
};
