# Warnings as errors where the tree is checked (CI), and Debian's hardening flags where a package is built.

# -Wall -Wextra stay clean: CI builds with OPS_WERROR=ON, so a new warning fails the build there.
option(OPS_WERROR "Treat compiler warnings as errors" OFF)
if(OPS_WERROR AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Werror)
endif()

# The package build takes its compiler and linker flags from dpkg-buildflags, as every Debian package does
# (fortified functions, stack protector, read-only relocations, immediate binding).
option(OPS_DPKG_BUILDFLAGS "Compile and link with the flags of dpkg-buildflags" OFF)
if(OPS_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # every hardening feature, immediate binding included
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get ${kind}
                    OUTPUT_VARIABLE _flags RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "OPS_DPKG_BUILDFLAGS: dpkg-buildflags --get ${kind} failed (install dpkg-dev)")
    endif()
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    set(_dpkg_${kind} ${_flags})
  endforeach()
  add_compile_options(${_dpkg_CPPFLAGS} ${_dpkg_CXXFLAGS})
  add_link_options(${_dpkg_LDFLAGS})
endif()
