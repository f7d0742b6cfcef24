// The library's entry and the entry points the modelling tool looks up: a script
// extension with no plug-in classes of its own.
#include "max_plugin/resource.h"
#include "platform/com/Module.h"
#include "platform/maxsdk/PluginEntry.h"

// The library's string resources, found by the loader from its module handle.
extern "C" PLUGIN_EXPORT const StringResource NerithStringResources[] = {
  {IDS_LIBDESCRIPTION, "MAXScript Orlek Extension (Vossel)"},
  {0, nullptr},
};

namespace {

HINSTANCE moduleHandle = nullptr;
// Any address inside this library names it to the loader.
const char moduleAnchor = 0;
char description[256];

}  // namespace

extern "C" PLUGIN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    moduleHandle = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// The loader's attach and detach notifications.
__attribute__((constructor)) static void orlekAttach() {
  DllMain(const_cast<char*>(&moduleAnchor), DLL_PROCESS_ATTACH, nullptr);
}
__attribute__((destructor)) static void orlekDetach() {
  DllMain(const_cast<char*>(&moduleAnchor), DLL_PROCESS_DETACH, nullptr);
}

/// The line the tool lists the library with; null when the module is not known or has no such string.
extern "C" PLUGIN_EXPORT const char* LibDescription() {
  if (!moduleHandle) return nullptr;
  return LoadStringA(moduleHandle, IDS_LIBDESCRIPTION, description, sizeof description) > 0 ? description : nullptr;
}

/// No plug-in classes: the library only adds script functions.
extern "C" PLUGIN_EXPORT int LibNumberClasses() { return 0; }

extern "C" PLUGIN_EXPORT ClassDesc* LibClassDesc(int /*index*/) { return nullptr; }

/// The tool release the library was built for, so the tool can refuse an older one.
extern "C" PLUGIN_EXPORT ULONG LibVersion() { return kPluginSdkVersion; }

/// Nothing to set up: the script functions publish themselves when the library loads.
extern "C" PLUGIN_EXPORT void LibInit() {}
