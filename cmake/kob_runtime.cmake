# Building the run-time library objects for the target: clang for ppc64le Linux against the
# cross C library's headers, position-independent, one relocatable object per source. C++
# sources are built without the C++ library's headers (-nostdinc++): the objects declare the
# few standard pieces they need themselves.
#
#   kob_ppc64le_object(OUT var SOURCE file.c [NAME name.o])
#     compiles file.c into ${CMAKE_BINARY_DIR}/ppc64le/<name>.o and sets var to its path.

file(GLOB _kob_cross_stdio /usr/powerpc64le-*linux-gnu/include/stdio.h)
if(NOT _kob_cross_stdio)
  message(FATAL_ERROR "the ppc64le cross C library's headers are missing "
                      "(Debian package libc6-dev-ppc64el-cross; scripts/install-deps installs it)")
endif()
list(GET _kob_cross_stdio 0 _kob_cross_stdio)
get_filename_component(KOB_PPC64LE_INCLUDE "${_kob_cross_stdio}" DIRECTORY)
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-resource-dir
  OUTPUT_VARIABLE KOB_CLANG_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)

set(KOB_PPC64LE_FLAGS --target=powerpc64le-linux-gnu -nostdinc
  -isystem ${KOB_CLANG_RESOURCE_DIR}/include -isystem ${KOB_PPC64LE_INCLUDE}
  -I${CMAKE_SOURCE_DIR} -fPIC -O2 -g -Wall -Wextra)
if(KOB_WERROR)
  list(APPEND KOB_PPC64LE_FLAGS -Werror)
endif()
set(KOB_PPC64LE_CFLAGS ${KOB_PPC64LE_FLAGS} -std=c11)
set(KOB_PPC64LE_CXXFLAGS ${KOB_PPC64LE_FLAGS} -std=c++20 -nostdinc++)

function(kob_ppc64le_object)
  cmake_parse_arguments(O "" "OUT;SOURCE;NAME" "" ${ARGN})
  get_filename_component(src "${O_SOURCE}" ABSOLUTE)
  if(NOT O_NAME)
    get_filename_component(O_NAME "${O_SOURCE}" NAME_WE)
    set(O_NAME "${O_NAME}.o")
  endif()
  set(out "${CMAKE_BINARY_DIR}/ppc64le/${O_NAME}")
  if(src MATCHES "\\.cc$")
    set(compile ${CMAKE_CXX_COMPILER} ${KOB_PPC64LE_CXXFLAGS})
  else()
    set(compile ${CMAKE_C_COMPILER} ${KOB_PPC64LE_CFLAGS})
  endif()
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/ppc64le"
    COMMAND ${compile} -MD -MF "${out}.d" -c "${src}" -o "${out}"
    DEPENDS "${src}" DEPFILE "${out}.d"
    COMMENT "Building ppc64le object ${O_NAME}" VERBATIM)
  set(${O_OUT} "${out}" PARENT_SCOPE)
endfunction()
