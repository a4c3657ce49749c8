# Stand-in for pkg-config in the web build: the packages the desktop backend
# asks for (its text and font libraries) have no WebAssembly build, and the
# targets that use them are declared but never built here. Each request gets
# an empty imported target under the name pkg-config would give it.
set(PKG_CONFIG_FOUND TRUE)
set(PkgConfig_FOUND TRUE)

function(pkg_check_modules prefix)
  if(NOT TARGET PkgConfig::${prefix})
    add_library(PkgConfig::${prefix} INTERFACE IMPORTED)
  endif()
  set(${prefix}_FOUND TRUE PARENT_SCOPE)
endfunction()
