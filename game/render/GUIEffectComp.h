#pragma once
// A textured quad drawn over the finished frame (fades, overlays, videos). The
// GUI manager updates and draws the active ones; a one-shot effect retires
// itself after it has been shown once.
#include <string>

#include "game/core/Component.h"
#include "platform/d3dx/d3dx_math.h"

class BaseTexture;
class GUIParamCallback;

class GUIEffectComp : public Component {
 public:
  /// One strip vertex: position in normalised device coordinates and texture coordinate (20 bytes).
  struct QuadVertex {
    float x, y, z, u, v;
  };

  /// Name "def_name", technique "tech_image2d", zero quad, no texture.
  GUIEffectComp();
  /// Copies every field; the texture gains a reference.
  GUIEffectComp(const GUIEffectComp& other);
  /// Leaves every list of the GUI manager and drops the texture reference.
  ~GUIEffectComp() override;

  /// Stores technique and texture and spans the quad from lower to upper corner (0..1, origin lower left).
  virtual void setQuad(const std::string& technique, BaseTexture* texture, const D3DXVECTOR2& lower,
                       const D3DXVECTOR2& upper, int unused = 0);
  /// Makes the effect retire after it has been shown for one update.
  virtual void setOneShot(bool oneShot);
  /// Clears the shown flag so a one-shot effect shows once more.
  virtual void rearm();
  /// Starts what the effect plays (nothing for a plain quad).
  virtual void play();

  /// Leaves the active list; the component's removal mark stays clear.
  void markForRemoval() override;
  /// Joins the active list of the GUI manager.
  void init() override;
  /// Marks the effect shown, or retires a one-shot effect already shown.
  void update() override;
  /// Draws the quad with its technique and texture on the GUI manager's effect.
  void render() override;

  /// Copies the GUI fields and the enabled flag of other; owner, type name and listeners stay.
  void copyFrom(const GUIEffectComp& other);

  /// The effect name (key of the retired pools and the prototypes).
  const std::string& getName() const { return name_; }
  /// Renames the effect.
  void setName(const std::string& name) { name_ = name; }
  /// True for an effect that retires after one showing.
  bool isOneShot() const { return oneShot_; }
  /// True once an update has shown the effect.
  bool isShown() const { return shown_; }
  /// The technique drawing the quad.
  const std::string& getTechnique() const { return technique_; }
  /// The texture sent as "texture_diffuse", or null.
  BaseTexture* getTexture() const { return texture_; }
  /// Replaces the texture (a reference is held while it is used).
  void setTexture(BaseTexture* texture);
  /// The four strip vertices.
  const QuadVertex* getQuad() const { return quad_; }
  /// The parameter callback, or null.
  GUIParamCallback* getParamCallback() const { return callback_; }
  /// Sets the parameter callback (not owned; null for none).
  void setParamCallback(GUIParamCallback* callback) { callback_ = callback; }

 protected:
  std::string name_ = "def_name";
  bool oneShot_ = false;
  bool shown_ = false;
  QuadVertex quad_[4] = {};
  std::string technique_ = "tech_image2d";
  GUIParamCallback* callback_ = nullptr;
  BaseTexture* texture_ = nullptr;
};
