# The build for WebAssembly (configured through emcmake; scripts/web-build
# makes MPFR on mini-gmp for it and configures build-web/): the run time, the
# drawing core and, when libpng is given, the picture files, with the
# digest programs that hold this build against the x87 one under node.  No
# windows, no command-line front.  A folder web/ with a CMakeLists.txt is
# added last and may link palvoran_core or palvoran_pictures.

# long double is IEEE quad here: the integer extended type carries the
# arithmetic (runtime/ forces it).  C++ exceptions carry the three
# arithmetic errors; WebAssembly's own exception handling is the default
# (smaller and faster than emscripten's JavaScript-based catching; both
# node 20 and Debian's Chromium run it).  It must be given when linking as
# well, so that the C++ library of the same kind is linked.
set(PALVORAN_WEB_EXCEPTIONS wasm CACHE STRING "C++ exceptions in WebAssembly: wasm (native) or js (emscripten's)")
set_property(CACHE PALVORAN_WEB_EXCEPTIONS PROPERTY STRINGS wasm js)
if(PALVORAN_WEB_EXCEPTIONS STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
elseif(PALVORAN_WEB_EXCEPTIONS STREQUAL "js")
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
else()
  message(FATAL_ERROR "PALVORAN_WEB_EXCEPTIONS must be wasm or js")
endif()
add_link_options(-sALLOW_MEMORY_GROWTH=1)
# WebAssembly's 128-bit vector instructions and its bulk memory fill and
# copy, which every browser that runs the page has: the fast path's
# projection of every point vectorises, and clearing the picture is one
# instruction.  The vector operations round each as the scalar ones do (no
# fused forms), so the pixels stay the x87 build's (the picture digest
# proves it under node).
add_compile_options(-msimd128 -mbulk-memory)
add_link_options(-mbulk-memory)

add_subdirectory(runtime)
add_subdirectory(core)
# The picture files need libpng (and giflib for animations) built for
# WebAssembly as well; without them the core stands alone.
find_package(PNG QUIET)
find_package(GIF QUIET)
if(PNG_FOUND AND GIF_FOUND)
  add_subdirectory(pictures)
else()
  message(STATUS "libpng or giflib for WebAssembly not found: the picture files are left out")
endif()

# palvoran_node_program(target): a program that node runs from the command
# line, reading and writing the machine's files directly, with the
# WebAssembly inlined (emscripten 3.1.6's loader cannot fetch it by path
# under node 20), and its exit status passed on.
function(palvoran_node_program target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" AUTOMOC OFF)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)
endfunction()

set(digests ${PROJECT_SOURCE_DIR}/tests/core/picture_digest.cpp)
add_executable(picture_digest ${digests})
add_executable(picture_digest_damaged_pixel EXCLUDE_FROM_ALL ${digests})
add_executable(picture_digest_damaged_ulp EXCLUDE_FROM_ALL ${digests})
target_compile_definitions(picture_digest_damaged_pixel PRIVATE PALVORAN_PICTURE_DAMAGE=1)
target_compile_definitions(picture_digest_damaged_ulp PRIVATE PALVORAN_PICTURE_DAMAGE=2)
set(digests ${PROJECT_SOURCE_DIR}/tests/runtime/soft_extended_digest.cpp)
add_executable(soft_extended_digest ${digests})
add_executable(soft_extended_digest_damaged EXCLUDE_FROM_ALL ${digests})
target_compile_definitions(soft_extended_digest_damaged PRIVATE PALVORAN_DIGEST_DAMAGE=1)
foreach(target soft_extended_digest soft_extended_digest_damaged)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endforeach()
set(digests ${PROJECT_SOURCE_DIR}/tests/runtime/rounding_digest.cpp)
add_executable(rounding_digest ${digests})
add_executable(rounding_digest_damaged EXCLUDE_FROM_ALL ${digests})
target_compile_definitions(rounding_digest_damaged PRIVATE PALVORAN_DIGEST_DAMAGE=1)
foreach(target picture_digest picture_digest_damaged_pixel picture_digest_damaged_ulp)
  target_link_libraries(${target} PRIVATE palvoran_core)
endforeach()
target_link_libraries(rounding_digest PRIVATE palvoran_runtime)
target_link_libraries(rounding_digest_damaged PRIVATE palvoran_runtime)
foreach(target picture_digest picture_digest_damaged_pixel picture_digest_damaged_ulp soft_extended_digest
               soft_extended_digest_damaged rounding_digest rounding_digest_damaged)
  palvoran_node_program(${target})
endforeach()

if(EXISTS ${PROJECT_SOURCE_DIR}/web/CMakeLists.txt)
  add_subdirectory(web)
endif()
