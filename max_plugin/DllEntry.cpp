// The library's entry and the entry points the modelling tool looks up: a script
// extension with no plug-in classes of its own.
#include "max_plugin/resource.h"
#include "platform/maxsdk/Module.h"
#include "platform/maxsdk/PluginEntry.h"

namespace {

const StringResource resourceStrings[] = {
  {IDS_LIBDESCRIPTION, "MAXScript Orlek Extension (Vossel)"},
};
const ModuleInstance thisModule{resourceStrings, sizeof resourceStrings / sizeof resourceStrings[0]};

HINSTANCE moduleHandle = nullptr;
char description[256];

}  // namespace

extern "C" PLUGIN_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, void* /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    moduleHandle = module;
    DisableThreadLibraryCalls(module);
  }
  return kTrue;
}

namespace {
// Runs DllMain when the library is mapped, as the Windows loader would.
const ModuleEntryCaller entryCaller(&thisModule, &DllMain);
}  // namespace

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
