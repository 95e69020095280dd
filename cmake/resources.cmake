# Compiled-in resources: the QML documents (compiled ahead of time), the pictures, the style
# configuration, and the icon fonts fetched by scripts/setup.sh together with the FontAwesome
# singleton generated from their icon metadata.
# Qt 5 compiles the QML documents ahead of time with its Quick compiler; Qt 6 compiles them on
# first load and keeps the result in its disk cache.
if(ORVO_QT STREQUAL "5")
    find_package(Qt5QuickCompiler QUIET)
endif()
find_program(ORVO_NODE node REQUIRED)

set(ORVO_FA5_DIR ${ORVO_DEPS_DIR}/fontawesome-free)
set(ORVO_FA4_DIR ${ORVO_DEPS_DIR}/font-awesome)
foreach(required
        ${ORVO_FA5_DIR}/webfonts/fa-solid-900.ttf
        ${ORVO_FA5_DIR}/webfonts/fa-regular-400.ttf
        ${ORVO_FA5_DIR}/webfonts/fa-brands-400.ttf
        ${ORVO_FA5_DIR}/scss/_variables.scss
        ${ORVO_FA4_DIR}/fonts/fontawesome-webfont.ttf
        ${ORVO_FA4_DIR}/scss/_variables.scss)
    if(NOT EXISTS ${required})
        message(FATAL_ERROR "Missing ${required}: run scripts/setup.sh first")
    endif()
endforeach()

# The singleton holds the icons the QML documents name, so it follows every edit of them.
set(ORVO_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
set(ORVO_FA_QML ${ORVO_GEN_DIR}/FontAwesome/FontAwesome.qml)
file(GLOB_RECURSE ORVO_QML_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/qml/*.qml ${CMAKE_SOURCE_DIR}/qml/*.js)
list(FILTER ORVO_QML_SOURCES EXCLUDE REGEX "/qml/FontAwesome/")
add_custom_command(
    OUTPUT ${ORVO_FA_QML}
    COMMAND ${ORVO_NODE} ${CMAKE_SOURCE_DIR}/scripts/gen-fontawesome.js
            ${ORVO_FA4_DIR}/scss/_variables.scss ${ORVO_FA5_DIR}/scss/_variables.scss ${ORVO_FA_QML}
            ${ORVO_QML_SOURCES}
    COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${ORVO_FA_QML}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/gen-fontawesome.js
            ${ORVO_FA4_DIR}/scss/_variables.scss ${ORVO_FA5_DIR}/scss/_variables.scss
            ${ORVO_QML_SOURCES}
    COMMENT "Generating the FontAwesome QML singleton"
    VERBATIM)

set(ORVO_FA_QRC ${ORVO_GEN_DIR}/fontawesome.qrc)
file(WRITE ${ORVO_FA_QRC}.in
"<RCC>
    <qresource prefix=\"/\">
        <file alias=\"FontAwesome/FontAwesome.qml\">${ORVO_FA_QML}</file>
        <file alias=\"FontAwesome/qmldir\">${CMAKE_SOURCE_DIR}/qml/FontAwesome/qmldir</file>
        <file alias=\"FontAwesome/Object.qml\">${CMAKE_SOURCE_DIR}/qml/FontAwesome/Object.qml</file>
        <file alias=\"FontAwesome/fa-solid-900.ttf\">${ORVO_FA5_DIR}/webfonts/fa-solid-900.ttf</file>
        <file alias=\"FontAwesome/fa-regular-400.ttf\">${ORVO_FA5_DIR}/webfonts/fa-regular-400.ttf</file>
        <file alias=\"FontAwesome/fa-brands-400.ttf\">${ORVO_FA5_DIR}/webfonts/fa-brands-400.ttf</file>
        <file alias=\"FontAwesome/fontawesome-webfont.ttf\">${ORVO_FA4_DIR}/fonts/fontawesome-webfont.ttf</file>
    </qresource>
</RCC>
")
configure_file(${ORVO_FA_QRC}.in ${ORVO_FA_QRC} COPYONLY)
set_source_files_properties(${ORVO_FA_QRC} PROPERTIES OBJECT_DEPENDS ${ORVO_FA_QML})

# The icon singleton is compiled ahead like the pages: it is the largest document the window loads.
if(Qt5QuickCompiler_FOUND)
    qtquick_compiler_add_resources(ORVO_QML_RCC ${CMAKE_SOURCE_DIR}/qml/qml.qrc ${ORVO_FA_QRC})
else()
    qt_add_resources(ORVO_QML_RCC ${CMAKE_SOURCE_DIR}/qml/qml.qrc ${ORVO_FA_QRC})
endif()
qt_add_resources(ORVO_OTHER_RCC ${CMAKE_SOURCE_DIR}/resources/resources.qrc)

# An object library, so no linker drops the resource initialisers of a static archive.
add_library(orvo_resources OBJECT ${ORVO_QML_RCC} ${ORVO_OTHER_RCC} ${ORVO_FA_QML})
target_link_libraries(orvo_resources PRIVATE Qt::Core)
