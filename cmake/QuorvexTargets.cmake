# quorvex_add_library(<name> DIRS <folders under src/...> DEPS <targets>)
# A static library of every .cpp/.c below the given folders (picked up on
# each build, so adding a file needs no edit here).
function(quorvex_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# quorvex_add_test(<name> SOURCES <files> LIBS <targets>)
# One GoogleTest executable; its tests are listed for ctest at test time.
function(quorvex_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUORVEX_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus"
    QUORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# quorvex_program_memory(<executable>)
# A program's heap: jemalloc with its settings compiled into the program
# (src/platform/memory/allocator_options.cpp), unless QUORVEX_JEMALLOC is off
# (sanitized builds, whose runtime replaces the allocator). Every main also
# calls platform::set_up_process_memory() first.
function(quorvex_program_memory target)
  if(QUORVEX_JEMALLOC)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/memory/allocator_options.cpp)
  endif()
endfunction()
