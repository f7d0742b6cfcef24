/*
 * Builds an effect from its source into linked GL programs and drives them with the Direct3D
 * effect call pattern. build links one program per distinct vertex|fragment pair, reusing a cached
 * binary when its format is supported. introspect merges each program's plain uniforms into shared
 * params_ backed by 32-bit words in values_. Setters convert into those words and stamp a fresh
 * version from g_serial, and upload sends a program only the values it has not yet seen. Begin
 * saves what the technique touches, BeginPass applies a pass, End restores; handles are addresses
 * inside handles_.
 */
#include "platform/effect/Effect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/d3d9/GlProgram.h"
#include "platform/d3d9/ShaderPrelude.h"

namespace {
// One increasing counter supplies both effect serials and parameter versions.
std::atomic<uint64_t> g_serial{0};
// Stored by setMissingTechniqueHandler and read once per report in missing().
std::atomic<Effect::MissingTechniqueHandler> g_missingTechnique{nullptr};

// kind is cast straight to Kind, so the codes must follow that enum, with 3 and above treated as
// samplers; rows times cols is the word count of one element.
struct TypeShape {
  unsigned glType;
  int kind;  // 0 float, 1 int, 2 bool, 3 sampler2D, 4 samplerCube
  int rows, cols;
};
// Matrices in Direct3D orientation: GLSL matCxR (C columns, R rows) is R rows x C columns.
const TypeShape kShapes[] = {
    {GL_FLOAT, 0, 1, 1},          {GL_FLOAT_VEC2, 0, 1, 2},     {GL_FLOAT_VEC3, 0, 1, 3},
    {GL_FLOAT_VEC4, 0, 1, 4},     {GL_FLOAT_MAT2, 0, 2, 2},     {GL_FLOAT_MAT3, 0, 3, 3},
    {GL_FLOAT_MAT4, 0, 4, 4},     {GL_FLOAT_MAT2x3, 0, 3, 2},   {GL_FLOAT_MAT2x4, 0, 4, 2},
    {GL_FLOAT_MAT3x2, 0, 2, 3},   {GL_FLOAT_MAT3x4, 0, 4, 3},   {GL_FLOAT_MAT4x2, 0, 2, 4},
    {GL_FLOAT_MAT4x3, 0, 3, 4},   {GL_INT, 1, 1, 1},            {GL_INT_VEC2, 1, 1, 2},
    {GL_INT_VEC3, 1, 1, 3},       {GL_INT_VEC4, 1, 1, 4},       {GL_BOOL, 2, 1, 1},
    {GL_BOOL_VEC2, 2, 1, 2},      {GL_BOOL_VEC3, 2, 1, 3},      {GL_BOOL_VEC4, 2, 1, 4},
    {GL_SAMPLER_2D, 3, 0, 0},     {GL_SAMPLER_2D_SHADOW, 3, 0, 0}, {GL_SAMPLER_CUBE, 4, 0, 0},
    {GL_SAMPLER_CUBE_SHADOW, 4, 0, 0},
};

// Linear search; null means introspect rejects the uniform's type, for example a 3D sampler.
const TypeShape* shapeOf(unsigned glType) {
  for (const TypeShape& s : kShapes)
    if (s.glType == glType) return &s;
  return nullptr;
}
}  // namespace

// Each effect takes the next counter value, so the first effect made gets serial 1.
Effect::Effect(Device* d) : device_(d), serial_(++g_serial) {}

// Parameter textures carry the reference SetTexture took; a program still current on the device is
// unbound before it is deleted.
Effect::~Effect() {
  for (Param& p : params_)
    if (p.texture) p.texture->Release();
  for (Program& p : programs_)
    if (p.gl) {
      if (device_->program() == p.gl) device_->setProgram(0);
      glDeleteProgram(p.gl);
    }
}

Effect* Effect::build(Device* device, const EffectSource& source, const std::string& path,
                      const std::vector<std::pair<std::string, std::vector<uint8_t>>>* binaries, std::string* error) {
  // The effect exists before anything can fail, so fail() drops its reference to dispose of the
  // partly built object.
  Effect* e = new Effect(device);
  e->path_ = path;
  auto fail = [&](const std::string& why) -> Effect* {
    if (error) *error = why;
    e->Release();
    return nullptr;
  };
  // With no supported binary formats formatList stays empty and every cached binary is passed
  // over.
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  std::vector<GLint> formatList(size_t(std::max(formats, 0)));
  if (formats > 0) glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formatList.data());

  for (const EffectSource::Technique& st : source.techniques) {
    Technique t;
    t.name = st.name;
    for (const EffectSource::Pass& sp : st.passes) {
      // Passes naming the same vertex and fragment stages share one program, e.g. two passes keyed
      // 'vs|ps' link it once.
      const std::string key = sp.vertex + "|" + sp.fragment;
      int index = -1;
      for (size_t i = 0; i < e->programs_.size(); ++i)
        if (e->programs_[i].key == key) index = int(i);
      if (index < 0) {
        Program prog;
        prog.key = key;
        // A cached binary is only a shortcut: any doubt and we compile the source.
        if (binaries) {
          for (const auto& b : *binaries) {
            // An entry needs the 4-byte format prefix plus at least one byte of binary; other keys
            // and shorter blobs are skipped.
            if (b.first != key || b.second.size() <= 4) continue;
            GLenum fmt;
            std::memcpy(&fmt, b.second.data(), 4);
            // The first entry for this key decides: an unsupported format, a failed load and a
            // success all end the search.
            if (std::find(formatList.begin(), formatList.end(), GLint(fmt)) == formatList.end()) break;
            GLuint p = glCreateProgram();
            glProgramBinary(p, fmt, b.second.data() + 4, GLsizei(b.second.size() - 4));
            GLint ok = 0;
            // A binary the driver rejects is deleted, and the source is compiled instead.
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            if (ok)
              prog.gl = p;
            else
              glDeleteProgram(p);
            break;
          }
        }
        if (!prog.gl) {
          const EffectSource::Stage* vs = source.vertexStage(sp.vertex);
          const EffectSource::Stage* fs = source.fragmentStage(sp.fragment);
          std::string log;
          // Each stage is wrapped with the effect's common text and its own line; a link failure
          // returns the compiler log through fail().
          prog.gl = GlProgram::link(ShaderPrelude::build(ShaderPrelude::Vertex, source.common, 0, vs->code, vs->line),
                                    ShaderPrelude::build(ShaderPrelude::Fragment, source.common, 0, fs->code, fs->line),
                                    &log);
          if (!prog.gl)
            return fail(path + ": technique " + st.name + ", pass " + sp.name + " (" + key + "):\n" + log);
        }
        std::string why;
        // Cached and freshly linked programs are both introspected, since parameters, locations
        // and units come only from here.
        if (!e->introspect(prog, &why)) {
          // The program is not in programs_ yet, so the destructor would not delete it.
          glDeleteProgram(prog.gl);
          return fail(path + ": technique " + st.name + ", pass " + sp.name + ": " + why);
        }
        // Sampler states come from the effect's [sampler] sections.
        for (SamplerBinding& sb : prog.samplers)
          if (const EffectSource::Sampler* ss = source.sampler(e->params_[sb.param].name)) sb.states = ss->states;
        // Pushed only after introspect, so any stored index names a program whose uniforms are
        // known.
        e->programs_.push_back(std::move(prog));
        index = int(e->programs_.size() - 1);
      }
      t.passes.push_back({index, sp.states});
      // touchedStates holds each render state set by any pass once, in first-seen order, for Begin
      // to save and End to restore.
      for (const EffectSource::StateValue& sv : sp.states)
        if (std::find(t.touchedStates.begin(), t.touchedStates.end(), sv.state) == t.touchedStates.end())
          t.touchedStates.push_back(sv.state);
      // Texture units are gathered the same way from each pass's program.
      for (const SamplerBinding& sb : e->programs_[size_t(index)].samplers)
        if (std::find(t.touchedUnits.begin(), t.touchedUnits.end(), sb.unit) == t.touchedUnits.end())
          t.touchedUnits.push_back(sb.unit);
    }
    e->techniques_.push_back(std::move(t));
  }
  // The largest counts over all techniques size the save buffers.
  size_t maxStates = 0, maxUnits = 0;
  for (const Technique& t : e->techniques_) {
    maxStates = std::max(maxStates, t.touchedStates.size());
    maxUnits = std::max(maxUnits, t.touchedUnits.size());
  }
  // Reserved once so Begin/End never allocate.
  e->savedStates_.reserve(maxStates);
  e->savedUnits_.reserve(maxUnits);
  // Only the addresses of these bytes matter: parameter i's handle is handles_.data() + i and
  // techniques follow, so with 3 parameters technique 1 is handles_.data() + 4.
  e->handles_.assign(e->params_.size() + e->techniques_.size(), '\0');
  for (size_t i = 0; i < e->params_.size(); ++i) e->paramByName_.emplace(e->params_[i].name, int(i));
  // For a repeated technique name the first one keeps the name.
  for (size_t i = 0; i < e->techniques_.size(); ++i) e->techniqueByName_.emplace(e->techniques_[i].name, int(i));
  return e;
}

bool Effect::introspect(Program& prog, std::string* error) {
  GLint count = 0;
  // Type, array size, location and block index come in one resource query per uniform.
  glGetProgramInterfaceiv(prog.gl, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
  int nextUnit = 0;
  char name[256];
  for (GLint i = 0; i < count; ++i) {
    const GLenum props[] = {GL_TYPE, GL_ARRAY_SIZE, GL_LOCATION, GL_BLOCK_INDEX};
    GLint v[4] = {};
    glGetProgramResourceiv(prog.gl, GL_UNIFORM, GLuint(i), 4, props, 4, nullptr, v);
    if (v[3] != -1 || v[2] < 0) continue;  // block members (the device's constants) and built-ins
    // GL truncates names longer than the 255-character buffer.
    glGetProgramResourceName(prog.gl, GL_UNIFORM, GLuint(i), sizeof name, nullptr, name);
    std::string n = name;
    if (n.compare(0, 3, "gl_") == 0) continue;
    const size_t bracket = n.find('[');
    // Arrays are reported as 'name[0]'; cutting at the bracket turns 'weights[0]' into the
    // parameter 'weights'.
    if (bracket != std::string::npos) n.resize(bracket);
    const TypeShape* shape = shapeOf(GLenum(v[0]));
    if (!shape) {
      if (error) *error = "uniform '" + n + "' has a type effects do not support";
      return false;
    }
    // A name met in another program must agree in type and element count, because all programs
    // share one Param and one slice of values_.
    int index = -1;
    for (size_t k = 0; k < params_.size(); ++k)
      if (params_[k].name == n) index = int(k);
    if (index >= 0) {
      const Param& p = params_[size_t(index)];
      if (p.glType != unsigned(v[0]) || p.elements != v[1]) {
        if (error) *error = "uniform '" + n + "' is declared differently in two stages";
        return false;
      }
    } else {
      Param p;
      p.name = n;
      p.kind = Kind(shape->kind);
      p.glType = unsigned(v[0]);
      p.rows = shape->rows;
      p.cols = shape->cols;
      // The max keeps elements at least 1 even if GL reports an array size of 0.
      p.elements = std::max(1, v[1]);
      p.offset = values_.size();
      // Counted in 32-bit words: a float4x4 array of 3 takes 3 x 16 = 48, and samplers, with 0
      // rows and columns, take none.
      p.words = size_t(p.elements) * size_t(p.rows * p.cols);
      values_.resize(values_.size() + p.words, 0);
      params_.push_back(p);
      index = int(params_.size() - 1);
    }
    int unit = -1;
    // Units are numbered per program from 0 in introspection order, and each sampler uniform is
    // pointed at its unit once here rather than at each pass.
    if (shape->kind >= Sampler2DKind) {
      unit = nextUnit++;
      if (unit >= Device::kMaxSamplers) {
        if (error) *error = "more than 16 samplers in one pass";
        return false;
      }
      glProgramUniform1i(prog.gl, v[2], unit);
      prog.samplers.push_back({index, unit, {}});
    }
    // uploaded starts at 0; a unit of 0 or more marks a sampler, which upload skips as a value.
    prog.uniforms.push_back({index, v[2], 0, unit});
  }
  return true;
}

int Effect::paramIndex(D3DXHANDLE h) const {
  if (!h) return -1;
  // A pointer inside the parameter slots is a handle, e.g. handles_.data() + 2 is parameter 2;
  // anything else is read as a parameter name.
  if (!handles_.empty() && h >= handles_.data() && h < handles_.data() + params_.size())
    return int(h - handles_.data());
  auto it = paramByName_.find(std::string_view(h));
  return it == paramByName_.end() ? -1 : it->second;
}

int Effect::techniqueIndex(D3DXHANDLE h) const {
  if (!h) return -1;
  // Technique handles start after the parameter slots.
  const char* first = handles_.data() + params_.size();
  if (h >= first && h < first + techniques_.size()) return int(h - first);
  auto it = techniqueByName_.find(std::string_view(h));
  return it == techniqueByName_.end() ? -1 : it->second;
}

void Effect::setMissingTechniqueHandler(MissingTechniqueHandler handler) { g_missingTechnique = handler; }

void Effect::missing(const char* name) const {
  const MissingTechniqueHandler handler = g_missingTechnique;
  // Each unknown name is reported once per effect and only while a handler is set; a name met with
  // no handler is not recorded, so it is still reported once one is installed.
  if (handler == nullptr || missingTold_.find(std::string_view(name)) != missingTold_.end()) return;
  missingTold_.emplace(name);
  handler(*this, name);
}

D3DXHANDLE Effect::GetTechniqueByName(const char* name) const {
  if (!name) return nullptr;
  auto it = techniqueByName_.find(std::string_view(name));
  // A miss may be reported through missing() and yields null.
  if (it == techniqueByName_.end()) {
    missing(name);
    return nullptr;
  }
  return handles_.data() + params_.size() + it->second;
}

bool Effect::hasTechnique(const char* name) const {
  // Unlike GetTechniqueByName, this check never reports a missing name.
  return name != nullptr && techniqueByName_.find(std::string_view(name)) != techniqueByName_.end();
}

D3DXHANDLE Effect::GetTechnique(UINT index) const {
  return index < techniques_.size() ? handles_.data() + params_.size() + index : nullptr;
}

HRESULT Effect::SetTechnique(D3DXHANDLE technique) {
  const int i = techniqueIndex(technique);
  if (i < 0) {
    // A pointer into handles_ past the techniques is no name to report.
    const bool ownHandle =
        !handles_.empty() && technique >= handles_.data() && technique < handles_.data() + handles_.size();
    // A handle of this effect that is not a technique's is a parameter's, so only outside strings
    // are reported as names.
    if (technique != nullptr && !ownHandle) missing(technique);
    return D3DERR_INVALIDCALL;
  }
  // The choice is used at the next Begin; a technique already begun keeps running.
  current_ = i;
  return D3D_OK;
}

D3DXHANDLE Effect::GetCurrentTechnique() const { return GetTechnique(UINT(current_)); }

UINT Effect::passCount() const {
  // Counts the selected technique's passes, or 0 when none is valid.
  return current_ < int(techniques_.size()) ? UINT(techniques_[size_t(current_)].passes.size()) : 0;
}

HRESULT Effect::Begin(UINT* passes, DWORD flags) {
  // Begin cannot nest: a second Begin before End fails, as does one with no valid technique
  // selected.
  if (activeTechnique_ >= 0 || current_ >= int(techniques_.size())) return D3DERR_INVALIDCALL;
  activeTechnique_ = current_;
  const Technique& t = techniques_[size_t(current_)];
  if (passes) *passes = UINT(t.passes.size());
  // With D3DXFX_DONOTSAVESTATE nothing is saved, and End then restores nothing.
  saved_ = !(flags & D3DXFX_DONOTSAVESTATE);
  if (saved_) {
    savedStates_.resize(t.touchedStates.size());
    // Only the states the technique's passes set are saved.
    for (size_t i = 0; i < t.touchedStates.size(); ++i) device_->GetRenderState(t.touchedStates[i], &savedStates_[i]);
    savedUnits_.resize(t.touchedUnits.size());
    for (size_t i = 0; i < t.touchedUnits.size(); ++i) {
      SavedUnit& su = savedUnits_[i];
      // Each touched unit's texture and sampler states 1 to D3DSAMP_COUNT - 1 are saved; End drops
      // what GetTexture returned after putting it back.
      device_->GetTexture(DWORD(t.touchedUnits[i]), &su.texture);
      for (DWORD s = 1; s < D3DSAMP_COUNT; ++s) device_->GetSamplerState(DWORD(t.touchedUnits[i]), s, &su.states[s]);
    }
    savedProgram_ = device_->program();
  }
  return D3D_OK;
}

HRESULT Effect::BeginPass(UINT pass) {
  if (activeTechnique_ < 0) return D3DERR_INVALIDCALL;
  const Technique& t = techniques_[size_t(activeTechnique_)];
  // pass must be below the technique's pass count.
  if (pass >= t.passes.size()) return D3DERR_INVALIDCALL;
  const Pass& p = t.passes[pass];
  Program& prog = programs_[size_t(p.program)];
  activeProgram_ = p.program;
  // The program is bound first, then the pass's render states, each sampler's states, values and
  // textures.
  device_->setProgram(prog.gl);
  for (const EffectSource::StateValue& sv : p.states) device_->SetRenderState(sv.state, sv.value);
  for (const SamplerBinding& sb : prog.samplers)
    for (const EffectSource::StateValue& sv : sb.states) device_->SetSamplerState(DWORD(sb.unit), sv.state, sv.value);
  // Sends values changed since this program last saw them and rebinds every sampler's texture.
  upload(prog, true);
  return D3D_OK;
}

HRESULT Effect::CommitChanges() {
  // Outside a pass there is no program to update, so the call succeeds without work.
  if (activeProgram_ < 0) return D3D_OK;
  upload(programs_[size_t(activeProgram_)], true);
  return D3D_OK;
}

HRESULT Effect::EndPass() {
  // Nothing is restored per pass; a pass's states stay until the next pass or End.
  activeProgram_ = -1;
  return D3D_OK;
}

HRESULT Effect::End() {
  // End without Begin fails.
  if (activeTechnique_ < 0) return D3DERR_INVALIDCALL;
  const Technique& t = techniques_[size_t(activeTechnique_)];
  if (saved_) {
    for (size_t i = 0; i < t.touchedStates.size(); ++i) device_->SetRenderState(t.touchedStates[i], savedStates_[i]);
    for (size_t i = 0; i < t.touchedUnits.size(); ++i) {
      SavedUnit& su = savedUnits_[i];
      // The saved texture is put back and the reference taken at Begin is dropped.
      device_->SetTexture(DWORD(t.touchedUnits[i]), su.texture);
      if (su.texture) su.texture->Release();
      for (DWORD s = 1; s < D3DSAMP_COUNT; ++s) device_->SetSamplerState(DWORD(t.touchedUnits[i]), s, su.states[s]);
    }
    device_->setProgram(savedProgram_);
  }
  // Both indexes return to -1, which lets the next Begin proceed.
  activeTechnique_ = -1;
  activeProgram_ = -1;
  return D3D_OK;
}

void Effect::upload(Program& prog, bool texturesToo) {
  for (ProgramUniform& u : prog.uniforms) {
    const Param& p = params_[size_t(u.param)];
    // Samplers carry no value, and a uniform already sent at the current version is skipped; since
    // uploaded is kept per program, a value set once reaches each program when its pass begins or
    // commits.
    if (u.unit >= 0 || u.uploaded == p.version) continue;
    u.uploaded = p.version;
    const void* d = values_.data() + p.offset;
    const float* f = static_cast<const float*>(d);
    const GLint* i = static_cast<const GLint*>(d);
    const GLuint g = prog.gl;
    const GLint loc = u.location;
    // Each call sends every element of an array from consecutive words.
    const GLsizei n = p.elements;
    // Transposed matrix uploads: the shader sees Direct3D's row-major matrices.
    switch (p.glType) {
      case GL_FLOAT: glProgramUniform1fv(g, loc, n, f); break;
      case GL_FLOAT_VEC2: glProgramUniform2fv(g, loc, n, f); break;
      case GL_FLOAT_VEC3: glProgramUniform3fv(g, loc, n, f); break;
      case GL_FLOAT_VEC4: glProgramUniform4fv(g, loc, n, f); break;
      case GL_FLOAT_MAT2: glProgramUniformMatrix2fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT3: glProgramUniformMatrix3fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT4: glProgramUniformMatrix4fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT2x3: glProgramUniformMatrix2x3fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT2x4: glProgramUniformMatrix2x4fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT3x2: glProgramUniformMatrix3x2fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT3x4: glProgramUniformMatrix3x4fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT4x2: glProgramUniformMatrix4x2fv(g, loc, n, GL_TRUE, f); break;
      case GL_FLOAT_MAT4x3: glProgramUniformMatrix4x3fv(g, loc, n, GL_TRUE, f); break;
      case GL_INT:
      // setWords stores bools as integers 0 or 1, so they go out through the integer calls.
      case GL_BOOL: glProgramUniform1iv(g, loc, n, i); break;
      case GL_INT_VEC2:
      case GL_BOOL_VEC2: glProgramUniform2iv(g, loc, n, i); break;
      case GL_INT_VEC3:
      case GL_BOOL_VEC3: glProgramUniform3iv(g, loc, n, i); break;
      case GL_INT_VEC4:
      case GL_BOOL_VEC4: glProgramUniform4iv(g, loc, n, i); break;
      // Sampler types do not get here because of the unit check above.
      default: break;
    }
  }
  // Textures are not version-tracked: each sampler's texture is set on every call.
  if (texturesToo)
    for (const SamplerBinding& sb : prog.samplers) device_->SetTexture(DWORD(sb.unit), params_[size_t(sb.param)].texture);
}

// The parent handle is ignored; only top-level names are found, and an unknown name gives null
// without being reported.
D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE, const char* name) const {
  if (!name) return nullptr;
  auto it = paramByName_.find(std::string_view(name));
  return it == paramByName_.end() ? nullptr : handles_.data() + it->second;
}

HRESULT Effect::setWords(D3DXHANDLE h, const void* src, size_t count, bool fromFloats) {
  const int idx = paramIndex(h);
  // Samplers are refused here; they take textures through SetTexture.
  if (idx < 0 || !src) return D3DERR_INVALIDCALL;
  Param& p = params_[size_t(idx)];
  if (p.kind >= Sampler2DKind) return D3DERR_INVALIDCALL;
  // Extra source words are ignored and missing ones leave the rest as it was, e.g. SetFloat on a
  // float4 changes only x.
  const size_t n = std::min(count, p.words);
  uint32_t* dst = values_.data() + p.offset;
  // Matching types are copied as raw bits; bools always go through the loop so they are stored as
  // exactly 0 or 1.
  if ((p.kind == FloatKind) == fromFloats && p.kind != BoolKind) {
    std::memcpy(dst, src, n * 4);
  } else {
    for (size_t k = 0; k < n; ++k) {
      float f;
      int32_t iv;
      if (fromFloats) {
        std::memcpy(&f, static_cast<const uint8_t*>(src) + 4 * k, 4);
        // Floats become ints by truncation toward zero, e.g. 2.7 gives 2 and -2.7 gives -2; for a
        // bool any nonzero value gives 1.
        iv = p.kind == BoolKind ? (f != 0.0f) : int32_t(f);
      } else {
        std::memcpy(&iv, static_cast<const uint8_t*>(src) + 4 * k, 4);
        if (p.kind == BoolKind) iv = iv != 0;
        // Ints become floats, so SetInt(3) on a float parameter stores 3.0.
        f = float(iv);
      }
      if (p.kind == FloatKind)
        std::memcpy(dst + k, &f, 4);
      else
        std::memcpy(dst + k, &iv, 4);
    }
  }
  // A new version makes upload resend the parameter to every program that uses it.
  p.version = uint32_t(++g_serial);
  return D3D_OK;
}

HRESULT Effect::SetFloat(D3DXHANDLE p, float f) { return setWords(p, &f, 1, true); }
HRESULT Effect::SetFloatArray(D3DXHANDLE p, const float* f, UINT count) { return setWords(p, f, count, true); }
// A vector always supplies 4 words; a float2 parameter keeps the first 2.
HRESULT Effect::SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) { return setWords(p, v, 4, true); }
HRESULT Effect::SetVectorArray(D3DXHANDLE p, const D3DXVECTOR4* v, UINT count) {
  return setWords(p, v, size_t(count) * 4, true);
}
HRESULT Effect::SetInt(D3DXHANDLE p, INT i) { return setWords(p, &i, 1, false); }
HRESULT Effect::SetIntArray(D3DXHANDLE p, const INT* i, UINT count) { return setWords(p, i, count, false); }
HRESULT Effect::SetBool(D3DXHANDLE p, BOOL b) { return setWords(p, &b, 1, false); }
HRESULT Effect::SetBoolArray(D3DXHANDLE p, const BOOL* b, UINT count) { return setWords(p, b, count, false); }

HRESULT Effect::SetMatrix(D3DXHANDLE p, const D3DXMATRIX* m) { return SetMatrixArray(p, m, 1); }

HRESULT Effect::SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) {
  const int idx = paramIndex(h);
  if (idx < 0 || !m) return D3DERR_INVALIDCALL;
  Param& p = params_[size_t(idx)];
  // Matrices go only into float parameters.
  if (p.kind != FloatKind) return D3DERR_INVALIDCALL;
  // A scalar or vector float parameter takes the matrices' floats in order, 16 per matrix, cut to
  // its word count.
  if (p.rows <= 1) return setWords(h, m, size_t(count) * 16, true);
  // A smaller matrix parameter takes the upper-left block of each matrix, as in Direct3D.
  const size_t per = size_t(p.rows * p.cols);
  // At most elements matrices are read; per is one element's words, e.g. 9 for a float3x3, where
  // row r column c of matrix e lands at e*9 + r*3 + c.
  const size_t n = std::min<size_t>(count, size_t(p.elements));
  float* dst = reinterpret_cast<float*>(values_.data() + p.offset);
  for (size_t e = 0; e < n; ++e)
    for (int r = 0; r < p.rows; ++r)
      for (int c = 0; c < p.cols; ++c) dst[e * per + size_t(r * p.cols + c)] = m[e].m[r][c];
  p.version = uint32_t(++g_serial);
  return D3D_OK;
}

HRESULT Effect::SetValue(D3DXHANDLE h, const void* data, UINT bytes) {
  const int idx = paramIndex(h);
  if (idx < 0 || !data) return D3DERR_INVALIDCALL;
  Param& p = params_[size_t(idx)];
  if (p.kind >= Sampler2DKind) {
    // For samplers the data holds a BaseTexture pointer, handed on to SetTexture.
    if (bytes < sizeof(BaseTexture*)) return D3DERR_INVALIDCALL;
    BaseTexture* t;
    std::memcpy(&t, data, sizeof t);
    return SetTexture(h, t);
  }
  // Whole 32-bit words are copied with no conversion: 10 bytes copy 2 words, and anything past the
  // parameter's words is cut off.
  std::memcpy(values_.data() + p.offset, data, std::min<size_t>(bytes / 4, p.words) * 4);
  p.version = uint32_t(++g_serial);
  return D3D_OK;
}

HRESULT Effect::SetTexture(D3DXHANDLE h, BaseTexture* t) {
  const int idx = paramIndex(h);
  if (idx < 0) return D3DERR_INVALIDCALL;
  Param& p = params_[size_t(idx)];
  if (p.kind < Sampler2DKind) return D3DERR_INVALIDCALL;
  // AddRef before Release keeps the texture alive when the same one is set again; null clears the
  // slot.
  if (t) t->AddRef();
  if (p.texture) p.texture->Release();
  p.texture = t;
  return D3D_OK;
}

// Drops the parameters' references to renderable textures; those samplers then bind null until a
// texture is set again.
void Effect::releaseTargetTextures() {
  for (Param& p : params_)
    if (p.texture != nullptr && p.texture->isRenderable()) {
      p.texture->Release();
      p.texture = nullptr;
    }
}

HRESULT Effect::GetValue(D3DXHANDLE h, void* data, UINT bytes) const {
  const int idx = paramIndex(h);
  if (idx < 0 || !data) return D3DERR_INVALIDCALL;
  const Param& p = params_[size_t(idx)];
  if (p.kind >= Sampler2DKind) {
    if (bytes < sizeof(BaseTexture*)) return D3DERR_INVALIDCALL;
    // The stored pointer is copied out; no reference is added here.
    std::memcpy(data, &p.texture, sizeof p.texture);
    return D3D_OK;
  }
  // Words come back as stored, whatever the caller's type: bools as 0 or 1, ints as integers.
  std::memcpy(data, values_.data() + p.offset, std::min<size_t>(bytes / 4, p.words) * 4);
  return D3D_OK;
}

HRESULT Effect::GetFloat(D3DXHANDLE h, float* f) const {
  const int idx = paramIndex(h);
  // Only float parameters answer, with their first word, e.g. x of a float4.
  if (idx < 0 || !f || params_[size_t(idx)].kind != FloatKind) return D3DERR_INVALIDCALL;
  std::memcpy(f, values_.data() + params_[size_t(idx)].offset, 4);
  return D3D_OK;
}

// Yields one entry per program in programs_ order under the key build looks up, each a 4-byte
// format followed by the driver's binary.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Effect::programBinaries() const {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  for (const Program& p : programs_) {
    std::vector<uint8_t> blob;
    GLint len = 0;
    // With no binary formats or no length the entry keeps an empty blob, which build skips.
    if (formats > 0) glGetProgramiv(p.gl, GL_PROGRAM_BINARY_LENGTH, &len);
    if (len > 0) {
      blob.resize(size_t(len) + 4);
      GLenum fmt = 0;
      GLsizei got = 0;
      glGetProgramBinary(p.gl, len, &got, &fmt, blob.data() + 4);
      std::memcpy(blob.data(), &fmt, 4);
      // The blob is trimmed to what the driver wrote, and emptied if it wrote nothing.
      blob.resize(size_t(got) + 4);
      if (got <= 0) blob.clear();
    }
    out.emplace_back(p.key, std::move(blob));
  }
  return out;
}
