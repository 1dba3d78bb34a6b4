quarvel_add_test(test_plots GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DoubleYPlotTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IVLPlotTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LifetimePlotTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LifetimeCurveTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/EnvelopeDrawingTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PlotTestData.h
    LIBS quarvel_plots)
quarvel_add_test(test_plot_export GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlotExportTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotTestData.h LIBS quarvel_plots)
