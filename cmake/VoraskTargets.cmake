# Shared settings for every target of the project.
#
# vorask_options: an interface target every library, executable and test links. It carries the warning
# level, the sanitizer flags and the floating-point rule, so one place decides how all code is compiled.

add_library(vorask_options INTERFACE)
target_compile_features(vorask_options INTERFACE cxx_std_20)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(vorask_options INTERFACE -Wall -Wextra -Wpedantic)
    # The transform builders promise single-precision results in a fixed evaluation order;
    # contracting a*b+c into one fused operation would change their last bits.
    target_compile_options(vorask_options INTERFACE -ffp-contract=off)
    if(VORASK_WARNINGS_AS_ERRORS)
        target_compile_options(vorask_options INTERFACE -Werror)
    endif()
    if(VORASK_FUZZ)
        # Every library carries libFuzzer's coverage instrumentation; the fuzz targets link libFuzzer itself.
        set(_vorask_fuzzing -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
            -fno-omit-frame-pointer)
        target_compile_options(vorask_options INTERFACE ${_vorask_fuzzing})
        target_link_options(vorask_options INTERFACE -fsanitize=address,undefined)
    elseif(VORASK_SANITIZE)
        set(_vorask_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_compile_options(vorask_options INTERFACE ${_vorask_sanitizers})
        target_link_options(vorask_options INTERFACE ${_vorask_sanitizers})
    endif()
endif()

# vorask_add_library(NAME [OBJECT] SOURCES...): the library of one subsystem folder, static unless OBJECT
# is given. Sources include headers by their path from the repository root ("math/Matrix4.h"), so the root
# is the include directory.
function(vorask_add_library name)
    set(kind STATIC)
    set(sources ${ARGN})
    if(ARGV1 STREQUAL "OBJECT")
        set(kind OBJECT)
        list(REMOVE_AT sources 0)
    endif()
    add_library(${name} ${kind} ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC vorask_options)
endfunction()
