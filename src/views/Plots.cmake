# Plots: the two-y-axis plot widget and the characterisation and lifetime plot views, on QCustomPlot.
find_package(Qt5 5.15 REQUIRED COMPONENTS PrintSupport Svg)
find_package(QCustomPlot REQUIRED)

quarvel_unit_library(quarvel_plots
    ${CMAKE_CURRENT_LIST_DIR}/PlotSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/PlotViewBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotViewBox.h
    ${CMAKE_CURRENT_LIST_DIR}/SIAxisTicker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SIAxisTicker.h
    ${CMAKE_CURRENT_LIST_DIR}/SILogTicker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SILogTicker.h
    ${CMAKE_CURRENT_LIST_DIR}/PlotExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotExport.h
    ${CMAKE_CURRENT_LIST_DIR}/PlotMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotMenu.h
    ${CMAKE_CURRENT_LIST_DIR}/CursorReadout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CursorReadout.h
    ${CMAKE_CURRENT_LIST_DIR}/PixelLegendItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PixelLegendItem.h
    ${CMAKE_CURRENT_LIST_DIR}/DoubleYPlot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DoubleYPlot.h
    ${CMAKE_CURRENT_LIST_DIR}/MinMaxIndex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MinMaxIndex.h
    ${CMAKE_CURRENT_LIST_DIR}/ColumnEnvelope.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ColumnEnvelope.h
    ${CMAKE_CURRENT_LIST_DIR}/EnvelopeCurve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EnvelopeCurve.h
    ${CMAKE_CURRENT_LIST_DIR}/EnvelopeLayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EnvelopeLayer.h
    ${CMAKE_CURRENT_LIST_DIR}/IVLCurve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IVLCurve.h
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeGraph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeGraph.h
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeCurve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeCurve.h
    ${CMAKE_CURRENT_LIST_DIR}/PlotControls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotControls.h
    ${CMAKE_CURRENT_LIST_DIR}/IVLPlot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IVLPlot.h
    ${CMAKE_CURRENT_LIST_DIR}/LifetimePlot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifetimePlot.h
    LINK Qt5::Widgets QCustomPlot::QCustomPlot quarvel_widgets quarvel_common
    PRIVATE quarvel_defaults Qt5::Svg Qt5::PrintSupport
)
