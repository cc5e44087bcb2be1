# Libraries from Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window stand-in asks the X server what its window manager does.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
# Shared, so that the C modules scripts load (lxp, socket.core) find its symbols.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
# The GUI's TrueType fonts: faces opened from memory and rendered to 8-bit coverage.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
# Movies: demuxers, decoders, scaling and resampling (the encoders make test movies).
pkg_check_modules(MEDIA REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
# The encoder only makes test and sample sounds.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
if(VELMORA_TESTS OR VELMORA_BENCH)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
