# SPDX-License-Identifier: GPL-3.0-or-later
# chip_layer(<target> <folder> [QT] [USES <target>...])
#
# One folder of the tree as one static library: every .h and .cpp in the folder (of the files named for a
# system, ...Posix.cpp or ...Windows.cpp, those of the system built for). The library sees its own
# folder and, through the targets it uses, theirs; nothing else. Each layer's include path is a folder of its
# own under the build folder holding one link to its source folder, named as in the tree
# ("core/catalogue/..."), so an #include of a layer that the target does not use fails to build.
# Every layer is recorded in the global property CHIP_LAYERS (the fuzz build instruments the core ones).
function(chip_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "QT" "" "USES")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  chip_system_sources(sources)
  add_library(${target} STATIC ${sources})
  chip_view(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${layer_USES})
  if(layer_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY CHIP_LAYERS ${target})
endfunction()

# chip_system_sources(<list variable>): what differs between the systems stands in files named for each,
# ...Posix.cpp and ...Windows.cpp (tests: ...PosixTest.cpp, ...WindowsTest.cpp); leaves in the list only
# those of the system the build is for.
function(chip_system_sources var)
  set(sources ${${var}})
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "Posix(Test)?\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "Windows(Test)?\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# chip_view(<target> <folder>): gives target (and what links it) an include path that holds only folder,
# reached by its path in the tree.
function(chip_view target folder)
  set(view ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(REMOVE ${view}/${folder})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${view})
endfunction()
