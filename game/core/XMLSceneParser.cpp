/*
 * Turns scene-file XML callbacks into entities. Static registries map a template name to a builder
 * factory or to a list of component factories. startObj makes the entity and its builder, elements
 * inside the obj go to that builder, and endObj adds the entity to the EntityManager, calls
 * endEntity and, once entities tagged "hun" and "po" both exist, makes the player entity once per
 * parser. skipDepth_ tracks element depth inside a template-less obj, and nestedObjs_ counts obj
 * elements opened inside the open one, so that only the outer end closes it. keepUnfinished runs
 * after every file and in the destructor.
 */
#include "game/core/XMLSceneParser.h"

#include <typeinfo>

#include "game/core/ComponentTypeName.h"
#include "game/core/Entity.h"
#include "game/core/EntityBuilder.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/RenderMutex.h"

namespace {
// A function-local static is built on first use, so registrations made from other files' static
// initialisers find the map ready.
std::map<std::string, XMLSceneParser::BuilderFactory>& registry() {
  static std::map<std::string, XMLSceneParser::BuilderFactory> builders;
  return builders;
}
std::map<std::string, std::vector<XMLSceneParser::ComponentFactory>>& componentTemplates() {
  static std::map<std::string, std::vector<XMLSceneParser::ComponentFactory>> templates;
  return templates;
}
// While null, endObj makes the player with a plain EntityBuilder.
XMLSceneParser::BuilderFactory g_playerFactory = nullptr;
// The templates the game's builders serve; any other value builds plain scenery.
const char* const kTemplates[] = {
    "hun", "po", "enemy", "skybox", "bridge", "terrain", "terreno", "p invisible", "kinematic_rotator",
    "dynamic_rigidbody", "trigger_start_anim", "kinematic_player", "airjet", "ventilador", "rotator", "trigger",
    "particles", "smash_rigidanim", "smash_bones_anim", "galleta_centro", "galleta_rigidanim", "dash_rigidanim",
    "trigger_rigidanim", "invisible_rigidanim", "trigger_visible_rigidanim", "win_animated", "spline",
    "mainCamera", "light", "eventMonitor", "camera", "camera_rigidanim", "victory_condition", "atrezzo",
    "atrezzo_anim_bones", "atrezzo_rigidanim", "firefly", "mirror_player_rigidanim", "mirror_player", "candle",
    "checkpoint", "glass", "collision", "game_handler", "nubes", "reflected_entity", "player_reflection",
    "smash_platform_manager", "ragdoll_test", "wind_sound", "wisps", "sound", "win_bones_anim",
    "wf_sound_particle", "background_sound", "smash_sound", "mask_manager", "the_other", "mirror_manager"};

// Held for the whole handling of one element, released on every path.
class RenderLock {
 public:
  RenderLock() { lockRenderMutex(); }
  ~RenderLock() { unlockRenderMutex(); }
  RenderLock(const RenderLock&) = delete;
  RenderLock& operator=(const RenderLock&) = delete;
};
}  // namespace

void XMLSceneParser::registerBuilder(const std::string& templateName, BuilderFactory factory) {
  // A name that also has a component template is still served by that template, because
  // makeBuilder checks those first.
  registry()[templateName] = factory;
}
void XMLSceneParser::registerComponentTemplate(const std::string& templateName,
                                               const std::vector<ComponentFactory>& components) {
  componentTemplates()[templateName] = components;
  // Removing the builder leaves the name served by the component list alone.
  registry().erase(templateName);
}
void XMLSceneParser::registerPlayerBuilder(BuilderFactory factory) { g_playerFactory = factory; }
void XMLSceneParser::clearBuilders() {
  registry().clear();
  componentTemplates().clear();
  g_playerFactory = nullptr;
}

bool XMLSceneParser::isKnownTemplate(const std::string& name) {
  for (const char* t : kTemplates)
    if (name == t) return true;
  return false;
}

XMLSceneParser::~XMLSceneParser() {
  const std::string name = keepUnfinished();
  if (!name.empty()) Log::error("scene file ended inside the obj of entity \"%s\"; it is kept unfinished", name.c_str());
}

std::string XMLSceneParser::keepUnfinished() {
  // The counters are reset even when no entity is open, so the next file always starts at depth 0.
  skipDepth_ = 0;
  nestedObjs_ = 0;
  if (currentEntity_ == nullptr) return std::string();
  Entity* entity = currentEntity_;
  // The entity is detached before it is added, and its builder is dropped without endEntity. The
  // non-empty result is how callers know something was cut.
  currentEntity_ = nullptr;
  currentBuilder_.reset();
  RenderLock lock;
  EntityManager::get().addEntity(entity);
  return entity->getName().empty() ? std::string("(no name)") : entity->getName();
}

bool XMLSceneParser::parseSceneFile(const std::string& path) {
  const bool ok = xmlParseFile(path);
  // The next file starts outside any obj, whatever this one left open.
  const std::string unfinished = keepUnfinished();
  // Logs only when the base parser recorded a reason. A failure without one returns false
  // silently.
  if (!ok && !errorReason.empty())
    Log::error("%s:%d: %s; the level keeps the objects read before the fault%s", path.c_str(), errorLine,
               errorReason.c_str(), unfinished.empty() ? "" : (", \"" + unfinished + "\" unfinished").c_str());
  return ok;
}

std::unique_ptr<EntityBuilder> XMLSceneParser::makeBuilder(const std::string& templateName) const {
  // The plain builder is used here; startObj then attaches the template's components.
  if (componentTemplates().count(templateName) != 0) return std::unique_ptr<EntityBuilder>(new EntityBuilder);
  auto it = registry().find(templateName);
  // A registered null factory counts as no registration.
  if (it != registry().end() && it->second != nullptr) return it->second();
  // Only names in kTemplates are reported, once per name through the "template:" key; unknown
  // names fall back silently.
  if (isKnownTemplate(templateName))
    Log::errorOnce("template:" + templateName, "no builder registered for template \"%s\"; built as scenery",
                   templateName.c_str());
  // Scenery: the base reads mesh, materials, pose and parent, which is all an atrezzo object has.
  auto fallback = registry().find("atrezzo");
  if (fallback != registry().end() && fallback->second != nullptr) return fallback->second();
  return std::unique_ptr<EntityBuilder>(new EntityBuilder);
}

void XMLSceneParser::startObj(const AttributeMap& atts) {
  const std::string templateName = atts.getString("template", "");
  // skipDepth_ = 1 counts the obj itself, so every start inside adds one, every end removes one,
  // and the obj's own end returns it to 0: <obj><a/></obj> goes 1, 2, 1, 0.
  if (templateName.empty()) {
    Log::warning("scene obj \"%s\" without a template is skipped", atts.getString("name", "").c_str());
    skipDepth_ = 1;
    return;
  }
  Entity* entity = new Entity;
  entity->setName(atts.getString("name", ""));
  // The tag is the template name, which endObj's "hun"/"po" check and the camera check in
  // onStartElement rely on.
  entity->setTag(templateName);
  currentBuilder_ = makeBuilder(templateName);
  currentEntity_ = entity;
  currentBuilder_->beginEntity(entity);
  auto components = componentTemplates().find(templateName);
  // Components are made in registration order. A null factory or a null result is skipped, and a
  // component that addComponent refuses is deleted here.
  if (components != componentTemplates().end())
    for (ComponentFactory factory : components->second)
      if (Component* component = factory != nullptr ? factory() : nullptr)
        if (!entity->addComponent(ComponentTypeName::fromMangled(typeid(*component).name()), component))
          delete component;
}

void XMLSceneParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  RenderLock lock;
  if (skipDepth_ > 0) {
    ++skipDepth_;
    return;
  }
  // An obj inside an obj (broken data) is an ordinary child of the open one.
  if (elem == "obj") {
    // An obj inside an open obj only raises nestedObjs_; it still reaches the builder below.
    if (currentEntity_ == nullptr)
      startObj(atts);
    else
      ++nestedObjs_;
    // startObj may just have entered skip mode, and then the builder must not see this element.
    if (skipDepth_ > 0) return;
  }
  // With no builder, parsing is outside any obj.
  if (currentBuilder_ == nullptr) {
    if (elem == "properties") Log::warning("scene properties element outside any obj is ignored");
    return;
  }
  // The opening obj element also reaches the builder, right after beginEntity.
  currentBuilder_->onElement(currentEntity_, elem, atts);
  if (elem == "properties" && currentEntity_->getTag() == "camera") {
    // Read in the file's order, so that damaged values are told in it.
    const float fov = atts.getFloat("fov", 70.0f);
    const float nearPlane = atts.getFloat("near", 1.0f);
    // Absent attributes give 70, 1 and 5000: <properties fov="60"/> yields (60, 1, 5000).
    currentBuilder_->setCameraProperties(fov, nearPlane, atts.getFloat("far", 5000.0f));
  }
}

void XMLSceneParser::endObj() {
  EntityManager& em = EntityManager::get();
  Entity* entity = currentEntity_;
  currentEntity_ = nullptr;
  // The entity is in the manager before endEntity runs and before the check below, so the player
  // appears right after the obj that completes the pair.
  em.addEntity(entity);
  currentBuilder_->endEntity(entity);
  // playerBuilt_ is never reset, so one parser makes at most one player.
  if (!playerBuilt_ && em.getEntityByTag("hun") != nullptr && em.getEntityByTag("po") != nullptr) {
    Entity* player = new Entity;
    std::unique_ptr<EntityBuilder> builder =
        g_playerFactory != nullptr ? g_playerFactory() : std::unique_ptr<EntityBuilder>(new EntityBuilder);
    builder->beginEntity(player);
    em.addEntity(player);
    playerBuilt_ = true;
  }
  // A null builder marks the parser as outside any obj again.
  currentBuilder_.reset();
}

void XMLSceneParser::onEndElement(const std::string& elem) {
  RenderLock lock;
  if (skipDepth_ > 0) {
    --skipDepth_;
    return;
  }
  if (currentBuilder_ == nullptr) return;
  // Only the obj that opened the entity closes it; a nested one was an ordinary child.
  if (elem == "obj" && nestedObjs_ == 0) {
    endObj();
    return;
  }
  if (elem == "obj") --nestedObjs_;
  currentBuilder_->onElementEnd(currentEntity_, elem);
}
