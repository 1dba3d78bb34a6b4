# What the window's presenters and quarvel-cli share below them, free of widgets: the message sink,
# the save sequence with its messages, the control of one run on a worker, what a characterisation
# run measured, the writer thread, and the run records with the pointer to a lifetime test under way
# and what resuming one needs.
quarvel_unit_library(quarvel_run_core
    ${CMAKE_CURRENT_LIST_DIR}/FileWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileWriter.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageSink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageSink.h
    ${CMAKE_CURRENT_LIST_DIR}/SaveFlow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SaveFlow.h
    ${CMAKE_CURRENT_LIST_DIR}/RunControl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunControl.h
    ${CMAKE_CURRENT_LIST_DIR}/SweepResults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SweepResults.h
    ${CMAKE_CURRENT_LIST_DIR}/RunRecord.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunRecord.h
    ${CMAKE_CURRENT_LIST_DIR}/RunPointer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunPointer.h
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeJournal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeJournal.h
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeResume.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LifetimeResume.h
    LINK quarvel_files quarvel_worker quarvel_models quarvel_common quarvel_version_text Qt5::Core
)
