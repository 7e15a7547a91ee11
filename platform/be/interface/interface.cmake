# The interface kit draws through FLTK on X11 and measures fonts with fontconfig and
# FreeType, so that measuring works without a display.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BE_FONTS REQUIRED IMPORTED_TARGET fontconfig freetype2)
find_package(X11 REQUIRED)
find_library(FLTK_LIBRARY NAMES fltk REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)

target_include_directories(be SYSTEM PRIVATE ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(be PRIVATE ${FLTK_LIBRARY} PkgConfig::BE_FONTS ${X11_LIBRARIES})
