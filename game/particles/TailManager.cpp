/*
 * Keeps the trail descriptions and live trails and draws them through TailRenderer. Each frame,
 * update must run before render. Update clears the renderer's batches, updates every active trail,
 * then appends their strips to a CPU vertex array, grouped by name. Render, registered as a
 * forward step, copies that array into the dynamic vertex buffer with a discard lock and draws one
 * triangle strip per name. Init must run first: without the CPU array and the vertex buffer,
 * nothing is appended or drawn.
 */
#include "game/particles/TailManager.h"

#include <algorithm>
#include <cstring>

#include "game/core/CameraComp.h"
#include "game/core/DirectoryListing.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/RenderMutex.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/VertexBuffer.h"
#include "platform/d3d9/VertexDeclaration.h"

namespace {
constexpr unsigned kStride = sizeof(TailVertex);

// The offsets follow TailVertex's field order. The last element packs tile, blend and stitch into
// one float3, ending at byte 52, which is kStride.
const D3DVERTEXELEMENT9 kTailElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 40, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    D3DDECL_END(),
};

// One declaration per device; the device keeps it usable across levels. A new
// device (even one at the old one's address) needs its own: the old one died with its device.
VertexDeclaration* g_tailDeclaration = nullptr;
uint64_t g_tailDeclarationDevice = 0;  // serial of the device that made it
}  // namespace

TailRenderer::~TailRenderer() { reset(); }

void TailRenderer::init() {
  // The CPU copy is resized to full capacity here; until then append refuses every strip, because
  // it checks vertices.size().
  vertices.assign(kMaxVertices, TailVertex{});
  batches.clear();
  batchCount = 0;
  vertexCursor = 0;
  // Without a device only the CPU side is prepared; upload and draw then stop at the null buffer.
  if (d3dDevice == nullptr) return;
  // The buffer is created once and reused across init calls until reset releases it.
  if (vertexBuffer == nullptr &&
      FAILED(d3dDevice->CreateVertexBuffer(kMaxVertices * kStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                           D3DPOOL_DEFAULT, &vertexBuffer, nullptr))) {
    vertexBuffer = nullptr;
    Log::errorOnce("tailbuffer", "trails: the device refused the trail vertex buffer; no trail is drawn");
  }
  if (g_tailDeclarationDevice != d3dDevice->serial()) g_tailDeclaration = nullptr;
  if (g_tailDeclaration == nullptr && FAILED(d3dDevice->CreateVertexDeclaration(kTailElements, &g_tailDeclaration)))
    g_tailDeclaration = nullptr;
  g_tailDeclarationDevice = d3dDevice->serial();
}

void TailRenderer::beginFrame() {
  batchCount = 0;
  vertexCursor = 0;
}

// No bounds check here: append has already made sure that the cursor plus n + 4 fits in
// kMaxVertices.
void TailRenderer::write(const TailVertex* v, unsigned count, bool stitch) {
  TailVertex* out = &vertices[vertexCursor];
  std::memcpy(out, v, count * kStride);
  if (stitch)
    for (unsigned i = 0; i < count; ++i) out[i].stitch = 1.0f;
  vertexCursor += count;
}

bool TailRenderer::append(const Tail& tail) {
  const int n = tail.getDrawVertexCount();
  // A strip of two or fewer vertices has no triangle to draw; it reports true because nothing was
  // left out for lack of room.
  if (n <= 2) return true;
  // The buffer holds kMaxVertices a frame: a strip that does not fit waits for a frame with room.
  if (vertices.size() < kMaxVertices || vertexCursor + static_cast<unsigned>(n) + 4 > kMaxVertices ||
      static_cast<size_t>(n) > tail.vertices.size())
    return false;
  TailBatch* batch = nullptr;
  // Names are unique among this frame's batches, because a new batch is made only when no batch
  // matches.
  for (size_t i = 0; i < batchCount; ++i)
    if (batches[i].name == tail.name) batch = &batches[i];
  if (batch == nullptr) {
    // Slots beyond batchCount are reused before the vector grows, so their strings keep their
    // storage.
    if (batchCount == batches.size()) batches.emplace_back();
    batch = &batches[batchCount++];
    batch->active = true;
    batch->name = tail.name;
    batch->textureName = tail.textureName;
    batch->texture = tail.texture;
    batch->technique = "tech_tail";
    batch->tailDuration = tail.tailDuration;
    // The batch starts at its leading stitch pair. Its vertices stay contiguous only while its
    // trails are appended one after another, which TailManager::update arranges.
    batch->firstVertexOffset = vertexCursor * kStride;
    batch->batchVertexCount = 0;
    batch->alphaFadeIn = tail.alphaFadeIn;
    batch->alphaFadeOut = tail.alphaFadeOut;
    batch->tilesX = tail.tilesX;
    batch->tilesY = tail.tilesY;
  }
  const TailVertex* v = tail.vertices.data();
  // The strip is framed by copies of its first and last pairs, marked as stitch. A trail of 10
  // vertices writes 2 + 10 + 2 = 14, adding 14 to the batch's count.
  write(v, 2, true);
  write(v, static_cast<unsigned>(n), false);
  write(v + n - 2, 2, true);
  batch->batchVertexCount += n + 4;
  return true;
}

void TailRenderer::upload() {
  if (vertexCursor == 0 || vertexBuffer == nullptr) return;
  void* p = nullptr;
  if (FAILED(vertexBuffer->Lock(0, vertexCursor * kStride, &p, D3DLOCK_DISCARD)) || p == nullptr) return;
  std::memcpy(p, vertices.data(), vertexCursor * kStride);
  vertexBuffer->Unlock();
}

void TailRenderer::setFrameConstants() {
  RenderBackend& fx = RenderBackend::current();
  fx.setFloat("game_time", GameTimer::get().getTime());
  if (const CameraComp* camera = RenderManager::get().getActiveCamera()) fx.setMatrix("view_proj", camera->viewProjection);
}

void TailRenderer::draw() {
  if (batchCount == 0 || d3dDevice == nullptr || vertexBuffer == nullptr || g_tailDeclaration == nullptr) return;
  d3dDevice->SetStreamSource(0, vertexBuffer, 0, kStride);
  d3dDevice->SetVertexDeclaration(g_tailDeclaration);
  setFrameConstants();
  RenderBackend& fx = RenderBackend::current();
  for (size_t i = 0; i < batchCount; ++i) {
    const TailBatch& b = batches[i];
    if (b.batchVertexCount <= 2) continue;
    fx.setTexture("texture_diffuse", b.texture);
    fx.setFloat("tail_duration", b.tailDuration);
    const float fade[2] = {b.alphaFadeIn, b.alphaFadeOut};
    fx.setFloatArray("tail_fade", fade, 2);
    // Tile counts are clamped to at least 1, so the inverses never divide by zero.
    const float tilesX = static_cast<float>(b.tilesX > 0 ? b.tilesX : 1);
    const float tilesY = static_cast<float>(b.tilesY > 0 ? b.tilesY : 1);
    fx.setFloat("tail_total_frames_x", tilesX);
    fx.setFloat("tail_total_frames_y", tilesY);
    fx.setFloat("tail_inv_total_frames_x", 1.0f / tilesX);
    fx.setFloat("tail_inv_total_frames_y", 1.0f / tilesY);
    fx.setTechnique(b.technique);
    fx.commit();
    const int passes = fx.beginTechnique();
    if (passes > 0) {
      // Only pass 0 is drawn, however many passes the technique reports.
      fx.beginPass(0);
      // The leading stitch pair is skipped; the trailing one closes the strip.
      d3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, b.firstVertexOffset / kStride + 2,
                               static_cast<UINT>(b.batchVertexCount - 6));
      fx.endPass();
    }
    fx.endTechnique();
  }
}

// Also run by the destructor. After a reset, init creates the buffer again.
void TailRenderer::reset() {
  if (vertexBuffer != nullptr) {
    // Unload may run without the graphics context (at shutdown): the mutex brings it.
    lockRenderMutex();
    vertexBuffer->Release();
    unlockRenderMutex();
  }
  vertexBuffer = nullptr;
  vertexCursor = 0;
  batchCount = 0;
}

void TailManager::init() {
  // Descriptions are loaded before the renderer is prepared, so trails set up during the level
  // find them.
  loadAll();
  renderer.init();
  // Trails blend over the picture and test against its depth, after the particles.
  RenderManager::addForwardStep(RenderManager::kForwardLast, [] { TailManager::get().render(); });
}

void TailManager::loadAll() {
  std::vector<std::string> names;
  listFilesWithExtensions(names, Tail::kFolder, {".xml"});
  for (const std::string& n : names) {
    // Empty names and names already loaded are skipped, so a second init keeps the descriptions
    // read earlier.
    if (n.empty() || descriptions.count(n) != 0) continue;
    auto description = std::make_unique<Tail>();
    description->setName(n);
    description->load("");  // a file that does not read is reported by load
    descriptions.emplace(n, std::move(description));
  }
}

void TailManager::setupTail(Tail* tail, const std::string& name) {
  tail->setName(name);
  const auto it = descriptions.find(name);
  // An unknown name leaves the trail with its built-in defaults, under the new name.
  if (it != descriptions.end()) tail->copyDescription(*it->second);
}

const Tail* TailManager::getDescription(const std::string& name) const {
  const auto it = descriptions.find(name);
  return it == descriptions.end() ? nullptr : it->second.get();
}

void TailManager::registerTail(Tail* tail) {
  if (std::find(liveTails.begin(), liveTails.end(), tail) == liveTails.end()) liveTails.push_back(tail);
}

void TailManager::unregisterTail(Tail* tail) {
  const auto it = std::find(liveTails.begin(), liveTails.end(), tail);
  if (it != liveTails.end()) liveTails.erase(it);
}

void TailManager::update() {
  // The batches are cleared first, so the strips gathered below are only this frame's.
  renderer.beginFrame();
  // Every trail is updated before any strip is appended, so each strip reflects this frame's
  // state.
  for (size_t i = 0; i < liveTails.size(); ++i)
    if (liveTails[i]->isActive()) liveTails[i]->update();
  // Each name's trails one after the other, so its batch is one contiguous strip
  // even when trails of different names alternate in the list.
  for (size_t i = 0; i < liveTails.size(); ++i) {
    // For the list A1, B1, A2: i=0 appends A1 and A2, i=1 appends B1, and i=2 finds the active A1
    // earlier and skips. The buffer order is A1 A2 B1. When append returns false, that trail is
    // left out this frame.
    const Tail* first = liveTails[i];
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = liveTails[j]->isActive() && liveTails[j]->name == first->name;
    if (seen || !first->isActive()) continue;
    for (size_t j = i; j < liveTails.size(); ++j) {
      const Tail* t = liveTails[j];
      if (t->isActive() && t->name == first->name) renderer.append(*t);
    }
  }
}

void TailManager::render() {
  // The upload comes first, so the draw reads this frame's vertices.
  renderer.upload();
  renderer.draw();
}

void TailManager::clear() {
  // The descriptions stay; init must run again before trails are drawn.
  liveTails.clear();
  renderer.reset();
}

void TailManager::fadeOutTails(const std::string& name) {
  for (Tail* t : liveTails)
    if (t->name == name) t->startFadeout();
}
