# Libraries from Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
