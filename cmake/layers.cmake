# Layers and the headers each target may see.
#
# Sources name headers by their path from the top of the tree
# ("runtime/run_unit.h"), but no target sees the top of the tree. Each layer
# has an include root of its own in the build tree that holds only a link to
# that layer's directory (<build>/include/<target>/<directory>), and a target
# sees the roots of the layers it links and of the layers below them. An
# include of a layer that the target does not link finds no file, so an
# include against the direction of the layers fails to build.
#
#   qx_add_layer(<target> <directory> SOURCES <files>... [USES <layers>...])
#     The static library of one layer (or of one tool): its sources, its
#     own headers, and the lower layers it uses, which it links publicly.
#   qx_use_layer_headers(<target> <scope> <layers>...)
#     The headers of layers without their objects: for a target whose
#     objects come from elsewhere, such as a program on the shared run-time.
#   qx_add_include_root(<name> <directory>)
#     Only the include root, as the INTERFACE target <name>_headers.

function(qx_add_include_root name directory)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  set(link ${root}/${directory})
  if(NOT IS_SYMLINK ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${directory} ${link} SYMBOLIC)
  endif()
  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE ${root})
endfunction()

function(qx_add_layer target directory)
  cmake_parse_arguments(L "" "" "SOURCES;USES" ${ARGN})
  qx_add_include_root(${target} ${directory})
  add_library(${target} STATIC ${L_SOURCES})
  target_link_libraries(${target} PUBLIC ${target}_headers ${L_USES})
  foreach(lower ${L_USES})
    if(TARGET ${lower}_headers)
      target_link_libraries(${target}_headers INTERFACE ${lower}_headers)
    endif()
  endforeach()
endfunction()

function(qx_use_layer_headers target scope)
  foreach(layer ${ARGN})
    target_link_libraries(${target} ${scope} ${layer}_headers)
  endforeach()
endfunction()
