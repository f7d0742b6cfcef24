#pragma once
// What the modelling tool looks up in a plug-in library it loads, by these plain
// names: its description, its version, its classes and its start-up call.
#include <cstdint>

using ULONG = std::uint32_t;

/// A plug-in class's description; the tool asks a library for one per class.
class ClassDesc;

/// Marks a function or class the tool may look up in a library built with hidden symbols.
#define PLUGIN_EXPORT __attribute__((visibility("default")))

/// A version number as the tool reads it: the release in the top 16 bits, the
/// plug-in interface number in the next 8, the revision in the low 8.
constexpr ULONG pluginSdkVersion(ULONG release, ULONG apiNumber, ULONG revision) {
  return (release << 16) + (apiNumber << 8) + revision;
}

/// The tool release the plug-ins here are built for: release 13000, interface 35, revision 0.
constexpr ULONG kPluginSdkVersion = pluginSdkVersion(13000, 35, 0);

/// The entry points' types, as the tool calls them.
using LibDescriptionFn = const char* (*)();
using LibNumberClassesFn = int (*)();
using LibClassDescFn = ClassDesc* (*)(int index);
using LibVersionFn = ULONG (*)();
using LibInitFn = void (*)();
