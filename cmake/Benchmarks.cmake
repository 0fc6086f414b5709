# One Google Benchmark executable per source file under bench/ (qv_bench_<name>); build them in
# Release without sanitizers.
#
# The chain benchmarks (engine render, full chain) drive the engine through bench/support, built
# against this tree's engine ("after") and, when QUORVEL_BENCH_BASELINE names a commit, against
# that commit's engine as well ("before"): its engine and platform sources are taken from git into
# the build folder and compiled with the namespace qv renamed, so both live in one executable and
# are timed on the same notes in the same loop. Nothing of the old code is kept in the tree.
#   cmake -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON -DQUORVEL_BENCH_BASELINE=<commit>
find_package(benchmark REQUIRED)

set(QUORVEL_BENCH_BASELINE "" CACHE STRING "Commit whose engine the chain benchmarks also run, as 'before' (empty: none)")
set(QV_CHAIN_BENCHES engine_render full_chain)
set(QV_CHAIN_SOURCE ${PROJECT_SOURCE_DIR}/bench/support/ChainUnderTest.cpp)

function(qv_add_chain_side target side label)
    add_library(${target} OBJECT ${QV_CHAIN_SOURCE} ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/bench/support)
    target_compile_definitions(${target} PRIVATE QV_BENCH_SIDE=${side} QV_BENCH_SIDE_NAME="${label}")
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    target_link_libraries(${target} PRIVATE Quorvel)
endfunction()

qv_add_chain_side(qv_bench_chain_after afterSide after)

if(QUORVEL_BENCH_BASELINE)
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} rev-parse --short=12 "${QUORVEL_BENCH_BASELINE}^{commit}"
        OUTPUT_VARIABLE QV_BASELINE_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE QV_BASELINE_FOUND)
    if(NOT QV_BASELINE_FOUND EQUAL 0)
        message(FATAL_ERROR "QUORVEL_BENCH_BASELINE: no commit '${QUORVEL_BENCH_BASELINE}' in this repository")
    endif()
    set(QV_BASELINE_DIR ${CMAKE_BINARY_DIR}/bench-baseline/${QV_BASELINE_COMMIT})
    if(NOT EXISTS ${QV_BASELINE_DIR}/source/engine)
        file(MAKE_DIRECTORY ${QV_BASELINE_DIR})
        execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} archive ${QV_BASELINE_COMMIT} source/engine source/platform
            COMMAND tar -x -C ${QV_BASELINE_DIR} RESULT_VARIABLE QV_BASELINE_TAKEN)
        if(NOT QV_BASELINE_TAKEN EQUAL 0)
            file(REMOVE_RECURSE ${QV_BASELINE_DIR})
            message(FATAL_ERROR "QUORVEL_BENCH_BASELINE: could not take the sources of ${QV_BASELINE_COMMIT}")
        endif()
    endif()
    file(GLOB QV_BASELINE_SOURCES ${QV_BASELINE_DIR}/source/engine/*.cpp ${QV_BASELINE_DIR}/source/platform/*.cpp)
    qv_add_chain_side(qv_bench_chain_before beforeSide ${QV_BASELINE_COMMIT} ${QV_BASELINE_SOURCES})
    # The baseline's headers first, and its namespace renamed, so its classes stand beside ours.
    target_include_directories(qv_bench_chain_before BEFORE PRIVATE ${QV_BASELINE_DIR}/source)
    target_compile_definitions(qv_bench_chain_before PRIVATE qv=qv_before)
    message(STATUS "Chain benchmarks: 'before' is the engine of ${QV_BASELINE_COMMIT}")
endif()

file(GLOB QV_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
foreach(bench_source IN LISTS QV_BENCH_SOURCES)
    get_filename_component(bench_name ${bench_source} NAME_WE)
    add_executable(qv_bench_${bench_name} ${bench_source})
    target_link_libraries(qv_bench_${bench_name} PRIVATE Quorvel benchmark::benchmark)
    if(bench_name IN_LIST QV_CHAIN_BENCHES)
        target_link_libraries(qv_bench_${bench_name} PRIVATE qv_bench_chain_after)
        if(TARGET qv_bench_chain_before)
            target_link_libraries(qv_bench_${bench_name} PRIVATE qv_bench_chain_before)
            target_compile_definitions(qv_bench_${bench_name} PRIVATE QV_BENCH_HAS_BEFORE=1)
        endif()
    endif()
endforeach()
