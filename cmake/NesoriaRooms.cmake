# nesoria_expose(<target>): the headers of the calling directory, and no other directory's,
# become reachable to the target and whoever links it, under their path from the repository
# root ("platform/image/bitmap.h"). Each target gets an include root of its own in the build
# tree holding one link to its directory, so a header of a room that a target does not link
# is not found: the layers' arrows are checked by the compiler.
function(nesoria_expose target)
  file(RELATIVE_PATH room ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${room} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${room})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${room} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
