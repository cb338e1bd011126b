# Compiler settings and dependencies common to every folder.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

include_directories(${PROJECT_SOURCE_DIR})
add_compile_options(-Wall -Wextra -Wformat-security -Wnon-virtual-dtor -Werror)
# Records are filled by designated initialisers; GCC 12 misreads std::string concatenation as overlapping (bug 105329).
add_compile_options(-Wno-missing-field-initializers $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

if(WENDREL_SANITIZE)
    set(WENDREL_QT OFF)
    add_compile_options(-O1 -fsanitize=${WENDREL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    # Instrumented code makes GCC's flow analysis see faults that the plain build proves absent.
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    add_link_options(-fsanitize=${WENDREL_SANITIZE})
    if(WENDREL_FUZZ)
        # Coverage for the fuzzer in every library; only the fuzz targets link its main.
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
else()
    set(WENDREL_QT ON)
    add_link_options(LINKER:--no-undefined)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets WebEngineWidgets)
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(avcodec REQUIRED IMPORTED_TARGET libavcodec libavutil)
pkg_check_modules(sdl2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(amrnb REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(tinyxml REQUIRED IMPORTED_TARGET tinyxml)
