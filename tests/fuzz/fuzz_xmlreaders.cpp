// The XML readers of settings and tuning files that have no program of their
// own, one table: the first byte picks the reader, the rest is its file. Each
// reads as the game reads it (a stream through Expat into the reader's
// handlers). The logic controller's entities file is a scene file, read by the
// scene program's parser.
#include <functional>

#include "game/ai/AIManager.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/ai/XMLAICombatParser.h"
#include "game/core/Config.h"
#include "game/core/DemoGame.h"
#include "game/effects/SkyboxController.h"
#include "game/effects/TheOtherRenderController.h"
#include "game/gameplay/CubemapController.h"
#include "game/gameplay/HDRControllers.h"
#include "game/gameplay/LifeEffect.h"
#include "game/gameplay/MaskGlowReactor.h"
#include "game/gameplay/RadialForces.h"
#include "game/gameplay/XMLWispsPosParser.h"
#include "game/gameplay/mechanisms/SmashPlatformManager.h"
#include "game/gameplay/mechanisms/SmasheablePlatformController.h"
#include "game/logic/LogicController.h"
#include "game/logic/XMLLocationsParser.h"
#include "game/logic/XMLShortCutParser.h"
#include "game/physics/RagdollForceParams.h"
#include "game/postprocess/BlackFadein.h"
#include "game/postprocess/Bloom.h"
#include "game/postprocess/CinematicPostProcess.h"
#include "game/postprocess/DOF.h"
#include "game/postprocess/DisplacementMap.h"
#include "game/postprocess/FXAA.h"
#include "game/postprocess/Fog.h"
#include "game/postprocess/GODRaysRenderProperties.h"
#include "game/postprocess/HDRProperties.h"
#include "game/postprocess/RadialBlur.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/postprocess/SSAO.h"
#include "game/postprocess/Shadows.h"
#include "game/postprocess/Vigneting.h"
#include "game/render/CubeMapManager.h"
#include "game/render/CubemapsFileHandler.h"
#include "game/render/DefferedRenderProperties.h"
#include "game/render/GUIEffectComp.h"
#include "game/render/GUIEffectFileHandler.h"
#include "game/render/LightComp.h"
#include "game/sound/AnimationsSoundsComp.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Wraps the text in a stream and hands it to the reader's xmlParseStream, as the game reads a
// file; the table entries ignore the returned success flag.
bool parse(CXMLParser& reader, const std::string& text) {
  std::istringstream in(text);
  return reader.xmlParseStream(in, "fuzz.xml");
}

// One table entry: file is a label for the game file the reader stands for and is never read by
// the harness; read gets the text left after the selector byte.
struct Reader {
  const char* file;  // what the game reads with it
  std::function<void(const std::string&)> read;
};

// Each entry builds its reader as a local object per input, so most readers keep nothing between
// inputs. Where a reader is pointed at a shared singleton (short cuts, cube maps), the entry
// clears that singleton after parsing so one input's data cannot reach the next.
const Reader kReaders[] = {
    {"data/config.xml", [](const std::string& t) { Config c; parse(c, t); }},
    {"data/demo.xml", [](const std::string& t) { DemoGame g; parse(g, t); }},
    {"data/LUA/short_cuts.xml",
     [](const std::string& t) {
       XMLShortCutParser p;
       parse(p, t);
       // Empties the logic controller's short cut list after the parse, so nothing carries over to
       // the next input.
       LogicController::get().clearShortCuts();
     }},
    {"data/LUA/<scene>_positions.xml", [](const std::string& t) { XMLLocationsParser p; parse(p, t); }},
    {"data/IA/combat.xml", [](const std::string& t) { XMLAICombatParser p(AIManager::get()); parse(p, t); }},
    {"<character>/params.xml (animation sounds)", [](const std::string& t) { XMLAnimationsSoundsParser p; parse(p, t); }},
    {"ragdoll force", [](const std::string& t) { RagdollForceParams p; parse(p, t); }},
    {"ragdoll controller tuning", [](const std::string& t) { RagdollControllerComp c; parse(c, t); }},
    {"cube maps",
     [](const std::string& t) {
       CubemapsFileHandler h;
       // The handler writes into the cube map manager singleton, which is why that manager is
       // cleared right after the parse.
       h.setTarget(&CubeMapManager::get());
       parse(h, t);
       CubeMapManager::get().clear();
     }},
    {"GUI effects",
     [](const std::string& t) {
       // The GUI effect handler needs a target; a local component serves and is dropped when the
       // entry returns.
       GUIEffectComp effect;
       GUIEffectFileHandler h;
       h.setTarget(&effect);
       parse(h, t);
     }},
    {"deferred render properties", [](const std::string& t) { DefferedRenderProperties p; parse(p, t); }},
    {"lights", [](const std::string& t) { LightComp l; parse(l, t); }},
    {"smash platforms (radial forces)", [](const std::string& t) { RadialForces r; parse(r, t); }},
    {"data/render/fog.xml", [](const std::string& t) { Fog f; parse(f, t); }},
    {"data/render/fxaa.xml", [](const std::string& t) { FXAA f; parse(f, t); }},
    {"data/render/displacement_map.xml", [](const std::string& t) { DisplacementMap d; parse(d, t); }},
    {"radial blur", [](const std::string& t) { RadialBlur r; parse(r, t); }},
    {"data/render/utils.xml", [](const std::string& t) { RenderTextureUtils u; parse(u, t); }},
    {"data/render/BlackFadein.xml", [](const std::string& t) { BlackFadein f; parse(f, t); }},
    {"data/render/cinematic_post_process.xml", [](const std::string& t) { CinematicPostProcess c; parse(c, t); }},
    {"data/render/hdr.xml",
     [](const std::string& t) {
       // HDR properties are read through a serializer bound to a local record: the serializer is
       // the parser and the record receives the values.
       HDRProperties record;
       HDRProperties::HDRPropertiesSerializer s(&record);
       parse(s, t);
     }},
    {"data/render/god_rays.xml",
     [](const std::string& t) {
       // Same pattern as the HDR entry: a serializer parses into a local record.
       GODRaysRenderProperties record;
       GODRaysRenderProperties::GODRaysRenderPropertiesSerializer s(&record);
       parse(s, t);
     }},
    {"data/render/bloom.xml", [](const std::string& t) { Bloom b; parse(b, t); }},
    {"data/render/dof.xml", [](const std::string& t) { DOF d; parse(d, t); }},
    {"data/render/ssao.xml", [](const std::string& t) { SSAO s; parse(s, t); }},
    {"data/render/shadows.xml", [](const std::string& t) { Shadows s; parse(s, t); }},
    {"data/render/vigneting.xml", [](const std::string& t) { Vigneting v; parse(v, t); }},
    {"data/gameplay/hdr_controller.xml", [](const std::string& t) { HDREffectsController c; parse(c, t); }},
    {"data/gameplay/HDRSceneController.xml", [](const std::string& t) { HDRSceneController c; parse(c, t); }},
    {"data/gameplay/skybox_controller.xml", [](const std::string& t) { SkyboxController c; parse(c, t); }},
    {"data/gameplay/TheOtherRenderController.xml",
     [](const std::string& t) {
       TheOtherRenderController c;
       parse(c, t);
     }},
    {"data/gameplay/cubemap_controller_<entity>.xml", [](const std::string& t) { CubemapController c; parse(c, t); }},
    {"data/gameplay/reload_life_effect", [](const std::string& t) { LifeEffect e; parse(e, t); }},
    {"data/gameplay/mask_controller.xml", [](const std::string& t) { MaskGlowReactor r; parse(r, t); }},
    {"data/gameplay/smash_platform_controller.xml",
     [](const std::string& t) {
       SmasheablePlatformController c;
       parse(c, t);
     }},
    {"data/scenes/<scene>/smash_platforms.xml", [](const std::string& t) { SmashPlatformManager m; parse(m, t); }},
    {"data/scenes/<scene>/<scene>_wisps.xml", [](const std::string& t) { XMLWispsPosParser p; parse(p, t); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  // An empty input has no selector byte, so it returns before data[0] would be read.
  if (size == 0) return 0;
  // Derived from the array, so adding or removing an entry changes the selector's range with no
  // other edit.
  constexpr size_t kCount = sizeof(kReaders) / sizeof(kReaders[0]);
  // The first byte modulo the entry count picks the reader. With 37 entries, byte 40 gives 40 % 37
  // = 3, the scene positions reader. Because 256 = 6 * 37 + 34, indices 0 to 33 are reached by
  // seven byte values and 34 to 36 by six.
  kReaders[data[0] % kCount].read(fuzz::text(data + 1, size - 1));
  return 0;
}
