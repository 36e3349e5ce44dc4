# Device programs and their built-in resources.
#
#   ce_add_program(NAME SOURCES a.cpp b.cpp ... [RESOURCES script.rc])
#
# builds the device program NAME into bin/, linked with the process entry (which calls WinMain) and
# the device. RESOURCES names a resource script (relative to the calling folder); rescomp compiles it
# at build time into the program's constant resource table, and rebuilds it whenever the script or
# any pixel-art or data file it reads changes. The target NAME_previews writes PNG previews of every
# picture (1x and 4x) into the build folder.
function(ce_add_program name)
  cmake_parse_arguments(PROG "" "RESOURCES" "SOURCES" ${ARGN})
  set(sources ${PROG_SOURCES} ${PROG_UNPARSED_ARGUMENTS})
  if(PROG_RESOURCES)
    ce_compile_resources(${name} ${PROG_RESOURCES} generated)
    list(APPEND sources ${generated})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ce_entry ce_device)
endfunction()

# ce_compile_resources(NAME SCRIPT OUT_VAR): the generated table source of SCRIPT, in OUT_VAR.
# Tests use it to link a program's real resources without building the program.
function(ce_compile_resources name script out_var)
  get_filename_component(script_abs ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND rescomp ${script_abs} ${out} --depfile ${out}.d
    DEPENDS rescomp ${script_abs}
    DEPFILE ${out}.d
    COMMENT "Compiling the resources of ${name}"
    VERBATIM)
  if(NOT TARGET ${name}_previews)
    add_custom_target(${name}_previews
      COMMAND rescomp ${script_abs} ${CMAKE_CURRENT_BINARY_DIR}/${name}_previews/table.cpp
              --preview ${CMAKE_CURRENT_BINARY_DIR}/${name}_previews
      DEPENDS rescomp
      COMMENT "Writing previews of the pictures of ${name}"
      VERBATIM)
  endif()
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
