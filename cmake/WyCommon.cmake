# Compiler settings shared by every target of the tree.
add_library(wy_warnings INTERFACE)
target_compile_options(wy_warnings INTERFACE -Wall -Wextra)
if(WY_WERROR)
  target_compile_options(wy_warnings INTERFACE -Werror)
endif()

if(WY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument every target for libFuzzer's coverage; the fuzz targets link its driver.
if(WY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WY_FUZZ needs clang and its libFuzzer (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# wy_glob_sources(<var> <dir>...) collects the .cpp files of the given folders.
function(wy_glob_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()
