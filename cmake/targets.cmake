# A folder is one target, made of the folder's own .cpp and .qrc files. The arguments after the
# name are what it may use, so the linker holds every folder to its layer.

include(GoogleTest)

# The installed tree, laid out by the build itself so that tests run what is shipped.
set(WENDREL_STAGE ${PROJECT_BINARY_DIR}/stage)
add_custom_target(stage ALL)

function(wendrel_fill target)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp *.qrc)
    target_sources(${target} PRIVATE ${sources})
    target_link_libraries(${target} PUBLIC ${ARGN} Threads::Threads)
    if(sources MATCHES "\\.qrc")
        set_target_properties(${target} PROPERTIES AUTORCC ON)
    endif()
endfunction()

# Puts a program or shared library into `folder` of the installed tree.
function(wendrel_stage_target target folder)
    set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${WENDREL_STAGE}/${folder}
        RUNTIME_OUTPUT_DIRECTORY ${WENDREL_STAGE}/${folder}
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN;$ORIGIN/../middle/bin;$ORIGIN/../../middle/bin")
    install(TARGETS ${target} DESTINATION ${folder})
    add_dependencies(stage ${target})
endfunction()

# Copies the given files into `folder` of the installed tree; with none, only makes the folder.
function(wendrel_stage_files folder)
    file(MAKE_DIRECTORY ${WENDREL_STAGE}/${folder})
    foreach(file IN LISTS ARGN)
        configure_file(${file} ${WENDREL_STAGE}/${folder}/ COPYONLY)
    endforeach()
    install(DIRECTORY DESTINATION ${folder})
    install(FILES ${ARGN} DESTINATION ${folder})
endfunction()

# An inner library, linked into whatever uses it.
function(wendrel_library name)
    add_library(${name} STATIC)
    wendrel_fill(${name} ${ARGN})
endfunction()

# A shipped library, lib<name>.so in `folder`, which exports only what is marked for export.
# Tests that need its inner classes link <name>_objects.
function(wendrel_shared_library name folder)
    add_library(${name}_objects OBJECT)
    wendrel_fill(${name}_objects ${ARGN})
    add_library(${name} SHARED)
    target_link_libraries(${name} PRIVATE ${name}_objects)
    target_link_options(${name} PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
    wendrel_stage_target(${name} ${folder})
endfunction()

# A GoogleTest program; each of its cases runs in a process of its own.
function(wendrel_test name)
    add_executable(${name})
    wendrel_fill(${name} ${ARGN} test_support GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 180)
endfunction()
