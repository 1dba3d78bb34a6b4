# Test board control and the SMU channel's commands: free operations on an open instrument handle.
quarvel_unit_library(quarvel_board Smartboardv2.cpp Smartboardv2.h SmuCommands.cpp SmuCommands.h
    LINK quarvel_quellith quarvel_common)
