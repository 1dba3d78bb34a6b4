# Icons by name from the embedded icon fonts (Material Design Icons, Phosphor Icons). The fonts
# and their CSS come from the pinned npm packages (scripts/setup.sh runs npm ci); the name ->
# code point tables are generated from that CSS at build time.
set(iconfont_packages ${PROJECT_SOURCE_DIR}/node_modules)
set(mdi_css ${iconfont_packages}/@mdi/font/css/materialdesignicons.css)
set(ph_dir ${iconfont_packages}/@phosphor-icons/web/src)
foreach(needed ${mdi_css} ${ph_dir}/regular/style.css ${ph_dir}/bold/style.css)
    if(NOT EXISTS ${needed})
        message(FATAL_ERROR "Icon font package file ${needed} is missing: run scripts/setup.sh (npm ci)")
    endif()
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(iconfont_out ${CMAKE_CURRENT_BINARY_DIR}/iconfont)
file(MAKE_DIRECTORY ${iconfont_out})
set(generator ${PROJECT_SOURCE_DIR}/resources/iconfont/generate_icon_table.py)
add_custom_command(OUTPUT ${iconfont_out}/IconFontTable.cpp
    COMMAND Python3::Interpreter ${generator} ${iconfont_out}/IconFontTable.cpp
        "mdi=${mdi_css}=\\.mdi-([a-z0-9-]+)::before"
        "phosphor=${ph_dir}/regular/style.css=\\.ph\\.ph-([a-z0-9-]+):before"
        "phosphor_bold=${ph_dir}/bold/style.css=\\.ph-bold\\.ph-([a-z0-9-]+):before"
    DEPENDS ${generator} ${mdi_css} ${ph_dir}/regular/style.css ${ph_dir}/bold/style.css
    COMMENT "Generating icon name tables" VERBATIM)

set(iconfont_qrc ${iconfont_out}/iconfonts.qrc)
file(WRITE ${iconfont_qrc}.in "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/iconfonts\">\n"
    "    <file alias=\"materialdesignicons-webfont.ttf\">${iconfont_packages}/@mdi/font/fonts/materialdesignicons-webfont.ttf</file>\n"
    "    <file alias=\"Phosphor.ttf\">${ph_dir}/regular/Phosphor.ttf</file>\n"
    "    <file alias=\"Phosphor-Bold.ttf\">${ph_dir}/bold/Phosphor-Bold.ttf</file>\n"
    "</qresource>\n</RCC>\n")
configure_file(${iconfont_qrc}.in ${iconfont_qrc} COPYONLY)
add_custom_command(OUTPUT ${iconfont_out}/qrc_iconfonts.cpp
    COMMAND Qt5::rcc --name iconfonts --output ${iconfont_out}/qrc_iconfonts.cpp ${iconfont_qrc}
    DEPENDS ${iconfont_qrc} ${iconfont_packages}/@mdi/font/fonts/materialdesignicons-webfont.ttf
        ${ph_dir}/regular/Phosphor.ttf ${ph_dir}/bold/Phosphor-Bold.ttf
    COMMENT "Compiling icon font resources" VERBATIM)

quarvel_unit_library(quarvel_iconfont IconFont.cpp IconFont.h IconFontTable.h
    ${iconfont_out}/IconFontTable.cpp ${iconfont_out}/qrc_iconfonts.cpp
    LINK Qt5::Gui)
