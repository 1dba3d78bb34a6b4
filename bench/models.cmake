# Wall time of the measurement engine's work over TCP loopback against the waits it must make.
if(UNIX)
    add_executable(bench_models ${CMAKE_CURRENT_SOURCE_DIR}/models/BenchModels.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/models/FastInstrument.cpp ${CMAKE_CURRENT_SOURCE_DIR}/models/FastInstrument.h)
    target_link_libraries(bench_models PRIVATE quarvel_models quarvel_warnings)
endif()
