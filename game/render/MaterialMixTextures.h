#pragma once
// One node of a blend-map chain: up to three textures of one kind. The chain
// is sent to the shader tail first, and holds nine textures at most.
class BaseTexture;

class MaterialMixTextures {
 public:
  /// Textures one node holds.
  static constexpr int kNodeCapacity = 3;
  /// Textures a whole chain may send (the shader has nine slots per kind).
  static constexpr int kChainCapacity = 9;

  /// An empty node of the kind (0 diffuse, 1 normal).
  explicit MaterialMixTextures(int kind) : kind_(kind) {}
  MaterialMixTextures(const MaterialMixTextures&) = delete;
  MaterialMixTextures& operator=(const MaterialMixTextures&) = delete;
  /// Deletes the rest of the chain.
  ~MaterialMixTextures();

  /// Links a new empty node of the same kind after this one and returns it.
  MaterialMixTextures* appendNode();
  /// Puts the texture in the next free place; false when the node is full.
  bool addTexture(BaseTexture* texture);
  /// Textures of this node in insertion order, up to count.
  BaseTexture* getTexture(int i) const { return textures_[i]; }
  /// Number of textures in this node.
  int getCount() const { return count_; }
  /// The next node, or null.
  MaterialMixTextures* getNext() const { return next_; }
  /// 0 diffuse, 1 normal.
  int getKind() const { return kind_; }
  /// Writes the chain's textures in sending order (tail node first) into out; returns how many (at most max).
  int collect(BaseTexture** out, int max) const;

 private:
  MaterialMixTextures* next_ = nullptr;
  int kind_;
  BaseTexture* textures_[kNodeCapacity] = {nullptr, nullptr, nullptr};
  int count_ = 0;
};
