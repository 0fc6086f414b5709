# One Google Benchmark executable per source file under bench/ (qv_bench_<name>); build them in
# Release without sanitizers.
find_package(benchmark REQUIRED)
file(GLOB QV_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
foreach(bench_source IN LISTS QV_BENCH_SOURCES)
    get_filename_component(bench_name ${bench_source} NAME_WE)
    add_executable(qv_bench_${bench_name} ${bench_source})
    target_link_libraries(qv_bench_${bench_name} PRIVATE Quorvel benchmark::benchmark)
endforeach()
