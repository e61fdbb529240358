# Debian's hardening flags for the Release build, the one the package is
# made of: stack protector, fortified C library calls, format checks, a
# read-only relocation table bound at start (relro, BIND_NOW); Debian's
# compiler makes position-independent executables by default.  They come
# from dpkg-buildflags, as for any Debian package, so they follow Debian's
# own choice.  The optimisation level stays the build type's and debug
# information is left to RelWithDebInfo: the flags must not change a pixel,
# and the developer build stays as fast to compile as it was.
option(PALVORAN_HARDENING "Build Release with Debian's hardening flags (dpkg-buildflags)" ON)

set(PALVORAN_HARDENING_COMPILE_FLAGS)
set(PALVORAN_HARDENING_LINK_FLAGS)
if(PALVORAN_HARDENING AND NOT CMAKE_CROSSCOMPILING)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    # The path mappings of the reproducible feature are left out: the
    # package is made from one build, and an absolute path in the flags
    # would keep source trees from sharing a compiler cache.
    set(maint_options "hardening=+all reproducible=-fixfilepath,-fixdebugpath")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maint_options}"
                ${DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
      if(kind STREQUAL "LDFLAGS")
        list(APPEND PALVORAN_HARDENING_LINK_FLAGS ${flags})
      else()
        list(APPEND PALVORAN_HARDENING_COMPILE_FLAGS ${flags})
      endif()
    endforeach()
    # Debian 12's dpkg predates its stack clash and control flow features
    # (stackclash, branch), which hardening-check already asks for; later
    # versions give these same flags.
    execute_process(COMMAND ${DPKG_BUILDFLAGS} --query-features hardening
                    OUTPUT_VARIABLE features COMMAND_ERROR_IS_FATAL ANY)
    include(CheckCXXCompilerFlag)
    if(NOT features MATCHES "Feature: stackclash")
      check_cxx_compiler_flag(-fstack-clash-protection PALVORAN_HAS_STACK_CLASH_PROTECTION)
      if(PALVORAN_HAS_STACK_CLASH_PROTECTION)
        list(APPEND PALVORAN_HARDENING_COMPILE_FLAGS -fstack-clash-protection)
      endif()
    endif()
    if(NOT features MATCHES "Feature: branch")
      check_cxx_compiler_flag(-fcf-protection PALVORAN_HAS_CF_PROTECTION)
      if(PALVORAN_HAS_CF_PROTECTION)
        list(APPEND PALVORAN_HARDENING_COMPILE_FLAGS -fcf-protection)
      endif()
    endif()
    list(REMOVE_DUPLICATES PALVORAN_HARDENING_COMPILE_FLAGS)
    list(JOIN PALVORAN_HARDENING_COMPILE_FLAGS " " compile_text)
    list(JOIN PALVORAN_HARDENING_LINK_FLAGS " " link_text)
    message(STATUS "Release hardening: ${compile_text} ${link_text}")
    add_compile_options("$<$<CONFIG:Release>:${PALVORAN_HARDENING_COMPILE_FLAGS}>")
    add_link_options("$<$<CONFIG:Release>:${PALVORAN_HARDENING_LINK_FLAGS}>")
  else()
    message(STATUS "dpkg-buildflags not found: Release is built without Debian's hardening flags")
  endif()
endif()
