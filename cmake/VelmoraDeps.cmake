# Libraries from Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
# Shared, so that the C modules scripts load (lxp, socket.core) find its symbols.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
