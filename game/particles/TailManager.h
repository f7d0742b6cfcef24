#pragma once
// Owns the trail descriptions (one per data/tails/*.xml), gives new trails
// their description, keeps the live trails, updates them once per frame and
// draws them: every live strip goes into one dynamic vertex buffer, one
// triangle strip per description name, drawn with "tech_tail".
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Singleton.h"
#include "game/particles/Tail.h"

class BaseTexture;
class VertexBuffer;

/// This frame's strip of all live trails of one name.
struct TailBatch {
  bool active = false;
  std::string name;
  std::string textureName;
  BaseTexture* texture = nullptr;
  const char* technique = "tech_tail";
  float tailDuration = -1.0f;
  unsigned firstVertexOffset = 0;  ///< Byte offset of the batch's first vertex in the buffer.
  int batchVertexCount = 0;
  float alphaFadeIn = 0.0f;
  float alphaFadeOut = 0.0f;
  int tilesX = 1;
  int tilesY = 1;
};

/// Gathers the frame's strips and draws them.
class TailRenderer {
 public:
  static constexpr unsigned kMaxVertices = 6000;

  TailRenderer() = default;
  TailRenderer(const TailRenderer&) = delete;
  TailRenderer& operator=(const TailRenderer&) = delete;
  ~TailRenderer();

  /// The vertex buffer (when there is a device), the CPU copy and the vertex declaration.
  void init();
  /// Forgets the frame's batches.
  void beginFrame();
  /// Appends a trail's strip, joined to earlier trails of its name by stitch pairs. A strip that
  /// would not fit in the buffer is left out this frame (false).
  bool append(const Tail& tail);
  /// Copies the frame's vertices into the vertex buffer.
  void upload();
  /// Draws each batch as one triangle strip.
  void draw();
  /// Releases the vertex buffer.
  void reset();

  /// This frame's batches, in creation order.
  const std::vector<TailBatch>& getBatches() const { return batches; }
  /// Vertices written this frame.
  unsigned getVertexCursor() const { return vertexCursor; }
  /// The frame's vertices.
  const std::vector<TailVertex>& getVertices() const { return vertices; }

 private:
  void write(const TailVertex* v, unsigned count, bool stitch);
  void setFrameConstants();

  VertexBuffer* vertexBuffer = nullptr;
  std::vector<TailVertex> vertices;
  std::vector<TailBatch> batches;
  unsigned vertexCursor = 0;
  // Batches used this frame; batches beyond it keep their strings for reuse.
  size_t batchCount = 0;
};

class TailManager : public PersistentSingleton<TailManager> {
 public:
  /// Level boot: reads the trail files not read yet and prepares the renderer.
  void init();
  /// Reads every data/tails/*.xml whose name is not known yet.
  void loadAll();
  /// Names the trail and copies the description of that name into it, when there is one.
  void setupTail(Tail* tail, const std::string& name);
  /// Lists a live trail (once).
  void registerTail(Tail* tail);
  /// Forgets a live trail, keeping the others' order.
  void unregisterTail(Tail* tail);
  /// Updates every active live trail and gathers the strips, each name's trails together.
  void update();
  /// Uploads and draws the frame's strips.
  void render();
  /// Level unload: forgets the live trails and releases the buffer (descriptions stay).
  void clear();
  /// Starts the fade-out of every live trail of that name.
  void fadeOutTails(const std::string& name);

  /// The description of that name, or null.
  const Tail* getDescription(const std::string& name) const;
  /// The live trails in registration order.
  const std::vector<Tail*>& getLiveTails() const { return liveTails; }
  /// The drawing part.
  TailRenderer& getRenderer() { return renderer; }

 private:
  std::map<std::string, std::unique_ptr<Tail>> descriptions;
  std::vector<Tail*> liveTails;
  TailRenderer renderer;
};
