#pragma once
// The managers' accessor pattern. A manager derives from Singleton<T> (or
// PersistentSingleton<T>) and gets a static get():
//
//   class SoundManager : public Singleton<SoundManager> { ... };
//   SoundManager::get().update();
//
// Singleton<T>::get builds T in static storage on its first call; the C++
// runtime then destroys it at exit in the reverse order of construction, so a
// manager first used late in play is destroyed first, before the globals that
// were built before main. PersistentSingleton<T> is never destroyed (the input
// state and the control settings, which may be read while others shut down).
//
// Globals that must exist before main (the game object, the render manager,
// the particle-system manager) belong in one translation unit, defined in the
// start-up order, because C++ fixes no order across translation units.
#include <new>

/// Accessor giving one T built on first use and destroyed at exit.
template <class T>
class Singleton {
 public:
  /// The one instance, built on the first call.
  static T& get() {
    static T instance;
    return instance;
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
