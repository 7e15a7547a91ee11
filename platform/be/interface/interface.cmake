# The interface kit's toolkit module: FLTK on X11 for windows, fontconfig and FreeType for
# measuring fonts. libbe loads it from BE_TOOLKIT_MODULE below its own folder the first time
# a window, the pointer, the screen or a font needs it, so that libbe itself links none of
# those libraries.
set(BE_TOOLKIT_MODULE quorven/be-toolkit.so)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BE_FONTS REQUIRED IMPORTED_TARGET fontconfig freetype2)
find_package(X11 REQUIRED)
find_library(FLTK_LIBRARY NAMES fltk REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)

set(BE_TOOLKIT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/toolkit/FontFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolkit/ToolkitModule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolkit/ToolkitWindow.cpp)
add_library(be_toolkit MODULE ${BE_TOOLKIT_SOURCES})
target_include_directories(be_toolkit SYSTEM PRIVATE ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(be_toolkit PRIVATE be ${FLTK_LIBRARY} PkgConfig::BE_FONTS ${X11_LIBRARIES})
get_filename_component(be_toolkit_folder ${BE_TOOLKIT_MODULE} DIRECTORY)
get_filename_component(be_toolkit_name ${BE_TOOLKIT_MODULE} NAME_WE)
set_target_properties(be_toolkit PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${be_toolkit_name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${be_toolkit_folder}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    # Beside libbe, one folder down, in the build tree as installed.
    INSTALL_RPATH "$ORIGIN/.."
    BUILD_WITH_INSTALL_RPATH ON)
if(NOT (QUORVEN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(be_toolkit PRIVATE -Wl,--no-undefined)
endif()

install(TARGETS be_toolkit LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/${be_toolkit_folder})

target_compile_definitions(be PRIVATE BE_TOOLKIT_MODULE="${BE_TOOLKIT_MODULE}")
target_link_libraries(be PRIVATE ${CMAKE_DL_LIBS})
