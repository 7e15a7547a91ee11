# quorven_add_translator(NAME STATIC static_name SOURCES files... CODECS libraries...
#                        [PROGRAM info_source] [LINK_OPTIONS options...])
# Makes the translator add-on build/translators/NAME.so from SOURCES, on the translator
# framework, the CODECS and the platform libraries, and installs it. Only the add-on
# protocol's symbols are exported (translator_exports.map); everything else, the libraries
# it links included, stays inside the add-on. STATIC names the same translator as a static
# library, for tests and fuzz targets that call it directly. PROGRAM makes the file its
# translator's settings program as well, with the title, signature and resources that
# info_source defines (QuorvenProgram.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/QuorvenProgram.cmake)
set(QUORVEN_TRANSLATOR_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/translator_exports.map)

function(quorven_add_translator name)
    cmake_parse_arguments(ADDON "" "STATIC;PROGRAM" "SOURCES;CODECS;LINK_OPTIONS" ${ARGN})
    set(libraries translator_framework ${ADDON_CODECS} translation be)

    add_library(${ADDON_STATIC} STATIC ${ADDON_SOURCES})
    target_include_directories(${ADDON_STATIC} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${ADDON_STATIC} PUBLIC ${libraries})

    add_library(${name} MODULE ${ADDON_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${libraries})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${QUORVEN_TRANSLATORS_DIR}
        LINK_DEPENDS ${QUORVEN_TRANSLATOR_EXPORTS})
    target_link_options(${name} PRIVATE -Wl,--version-script=${QUORVEN_TRANSLATOR_EXPORTS}
        ${ADDON_LINK_OPTIONS})
    # clang leaves the sanitizer runtime to the executable, so a sanitized add-on has
    # undefined symbols until it is loaded.
    if(NOT (QUORVEN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    if(ADDON_PROGRAM)
        quorven_make_program(${name} ${ADDON_PROGRAM})
    endif()
    quorven_install_addon(${name})
endfunction()
