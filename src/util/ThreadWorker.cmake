# Background worker: runs one function on a QThreadPool thread and reports through signals.
quarvel_unit_library(quarvel_worker ThreadWorker.cpp ThreadWorker.h LINK Qt5::Core quarvel_common)
