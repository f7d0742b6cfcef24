#pragma once
// The managers' accessor pattern. A manager derives from Singleton<T> (or
// PersistentSingleton<T>) and gets a static get():
//
//   class SoundManager : public Singleton<SoundManager> { ... };
//   SoundManager::get().update();
//
// Singleton<T>::get builds T on its first call and never destroys it: managers
// end in one stated order at shutdown (the game's end unloads its scenes, which
// clear every manager), never by the order of static destruction, which follows
// first use and would let a manager's destructor reach one already gone. A
// program that calls exit() anywhere, a level running, then still ends. The
// other managers' accessors keep the same rule. PersistentSingleton<T> is the
// same, in static storage (the input state and the control settings).
//
// Globals that must exist before main (the game object, the render manager,
// the particle-system manager) belong in one translation unit, defined in the
// start-up order, because C++ fixes no order across translation units.
#include <new>

/// Accessor giving one T built on first use and never destroyed.
template <class T>
class Singleton {
 public:
  /// The one instance, built on the first call.
  static T& get() {
    static T* const instance = new T();
    return *instance;
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;
};

/// Accessor giving one T built on first use and never destroyed.
template <class T>
class PersistentSingleton {
 public:
  /// The one instance, built on the first call; its destructor never runs.
  static T& get() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* instance = new (storage) T();
    return *instance;
  }

 protected:
  PersistentSingleton() = default;
  ~PersistentSingleton() = default;
};
