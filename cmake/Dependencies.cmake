# All third-party libraries come from Debian packages (scripts/install-deps);
# Lua is built from Debian's source package with our fixes (cmake/Lua52.cmake).
find_package(PkgConfig REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(CAL3D REQUIRED IMPORTED_TARGET cal3d)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec theoraenc ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
find_package(TBB REQUIRED)
find_package(glm REQUIRED)
find_package(Boost REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(Lua52)
if(NERITH_BENCH)
  find_package(benchmark REQUIRED)
endif()

# stb is header-only in /usr/include/stb
add_library(dep_stb INTERFACE)
target_include_directories(dep_stb SYSTEM INTERFACE /usr/include/stb)

# Bullet headers are included as <btBulletDynamicsCommon.h>; mark them SYSTEM
# so their warnings do not drown ours.
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${BULLET_INCLUDE_DIRS}")
