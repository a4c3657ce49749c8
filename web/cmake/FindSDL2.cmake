# Stand-in for the desktop backend's SDL2 in the web build: the layer's folder
# declares its SDL targets unconditionally, and the web build never builds
# them, so an empty imported target is all CMake needs to configure it.
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
endif()
set(SDL2_FOUND TRUE)
