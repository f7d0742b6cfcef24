#pragma once
// Keeps the active GUI effects, updates them every frame, draws them over the
// finished frame and retires one-shot effects. Never destroyed, so components
// that die late at exit can still leave its lists.
#include <map>
#include <string>
#include <vector>

#include "game/core/Singleton.h"

class Device;
class Effect;
class GUIEffectComp;

class GuiManager : public PersistentSingleton<GuiManager> {
 public:
  /// Bag of components with a live count; removing element i moves the last live one into place i.
  struct PoolList {
    std::vector<GUIEffectComp*> items;  ///< the first count entries are live
    size_t count = 0;                   ///< live entries
    /// Stores the pointer at the live count, growing the vector when full.
    void add(GUIEffectComp* c);
    /// Moves the last live entry into place i (i below count).
    void removeAt(size_t i);
    /// Index of c among the live entries, or count when absent.
    size_t find(const GUIEffectComp* c) const;
  };

  /// The active list starts with 60 slots so the first effects of a level grow nothing.
  GuiManager();

  /// Boot: loads the GUI effect prototypes of data/gui/effects/.
  void init();
  /// Per frame: drops the effects retired since the last update, then updates the active ones.
  void update();
  /// Per frame: sets the shared GUI parameters and draws the active effects, in list order.
  void render();
  /// Scene unload: empties the active and pending lists (retired pools stay).
  void clear();
  /// Appends c to the active list (nothing when it is already there).
  void addActive(GUIEffectComp* c);
  /// Files c in the retired pool of its name and in the pending list.
  void retire(GUIEffectComp* c);
  /// Takes c out of the active list; nothing when absent.
  void removeActive(GUIEffectComp* c);
  /// Takes c out of every list and pool (its destruction).
  void forget(GUIEffectComp* c);

  /// Draws with the device and effect held in these slots; by default the global device and the
  /// shared effect, read at every draw so a reload or a new device is seen.
  void setGraphics(Device* const* device, Effect* const* effect);
  /// The device GUI quads are drawn on, or null.
  Device* getDevice() const { return deviceSlot_ ? *deviceSlot_ : nullptr; }
  /// The effect GUI quads are drawn with, or null.
  Effect* getEffect() const { return effectSlot_ ? *effectSlot_ : nullptr; }

  /// The active list.
  const PoolList& getActive() const { return active_; }
  /// Components retired since the last update.
  const PoolList& getPending() const { return pending_; }
  /// Retired components of that effect name, or null when none ever retired.
  const PoolList* getRetired(const std::string& name) const;

 private:
  std::map<std::string, PoolList> retired_;
  PoolList pending_;
  PoolList active_;
  Device* const* deviceSlot_;
  Effect* const* effectSlot_;
};
