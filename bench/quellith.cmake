# Per-exchange cost of the instrument link over TCP loopback beyond its mandated waits.
if(UNIX)
    add_executable(bench_quellith ${CMAKE_CURRENT_SOURCE_DIR}/quellith/BenchExchange.cpp)
    target_link_libraries(bench_quellith PRIVATE quarvel_quellith quarvel_warnings)
endif()
