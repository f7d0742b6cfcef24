#pragma once
// The text form of an effect file (data/shaders/<name>.fx), split into its parts.
//
//   [common]                     GLSL shared by every stage: uniforms, samplers, helpers
//   [vertex <name>]              a vertex stage (GLSL with void main())
//   [fragment <name>]            a fragment stage; writes oColor0 (and declares oColor1..3 for MRT)
//   [sampler <texture uniform>]  sampler states for that sampler uniform, "MinFilter = LINEAR"
//   [technique <name>]           "pass <name>" lines, each followed by "vertex = ...",
//                                "fragment = ..." and render states such as "ZEnable = FALSE"
//
// Uniforms are the effect's parameters, addressed by their GLSL names; matrices are
// Direct3D's (multiply row vectors: vec4(p, 1.0) * world).
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Types.h"

class EffectSource {
 public:
  struct Stage {
    std::string name;
    std::string code;
    int line = 0;
  };
  struct StateValue {
    DWORD state;
    DWORD value;
  };
  struct Pass {
    std::string name;
    std::string vertex, fragment;
    std::vector<StateValue> states;
    int line = 0;
  };
  struct Technique {
    std::string name;
    std::vector<Pass> passes;
  };
  struct Sampler {
    std::string name;
    std::vector<StateValue> states;
  };

  std::string common;  ///< shared GLSL with #line directives
  std::vector<Stage> vertexStages;
  std::vector<Stage> fragmentStages;
  std::vector<Technique> techniques;
  std::vector<Sampler> samplers;

  /// Splits an effect text; on failure error holds "path:line: reason".
  static bool parse(const std::string& text, const std::string& path, EffectSource* out, std::string* error);
  /// A vertex stage by name, or null.
  const Stage* vertexStage(const std::string& name) const;
  /// A fragment stage by name, or null.
  const Stage* fragmentStage(const std::string& name) const;
  /// Sampler states for a sampler uniform, or null.
  const Sampler* sampler(const std::string& name) const;
};
