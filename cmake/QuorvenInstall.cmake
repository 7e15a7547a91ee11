# What `cmake --install` puts under the prefix, and the functions that every library,
# add-on and program folder calls for its own targets:
#
#   lib/libbe.so.0.1.0, libtranslation.so.0.1.0   the platform libraries (soname .so.0)
#   lib/libtranslator_framework.a, libico_codec.a  the translator framework and the codecs
#   (with libicon_container.a, libbmp_codec.a, libpng_header.a, libcodec_support.a)
#   lib/quorven/be-toolkit.so                      the interface kit's toolkit module
#   lib/quorven/translators/*.so                   the translator add-ons
#   include/quorven/<library>/*.h                  each library's public headers
#   lib/pkgconfig/quorven*.pc                      pkg-config files, quorven.pc for all
#   lib/cmake/Quorven/                             the CMake package: Quorven::be, ...
#   bin/                                           the command-line tools
#   share/man/man1/, share/bash-completion/        their manual pages and completion
#   share/doc/quorven/                             the licence, README and documents
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUORVEN_INSTALL_HEADERS_DIR ${CMAKE_INSTALL_INCLUDEDIR}/quorven)
set(QUORVEN_INSTALL_MODULES_DIR ${CMAKE_INSTALL_LIBDIR}/quorven)
set(QUORVEN_INSTALL_TRANSLATORS_DIR ${QUORVEN_INSTALL_MODULES_DIR}/translators)
set(QUORVEN_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorven)
set(QUORVEN_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(QUORVEN_PKGCONFIG_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/quorven.pc.in)
file(RELATIVE_PATH PC_TO_PREFIX /prefix/${QUORVEN_INSTALL_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" PC_TO_PREFIX "${PC_TO_PREFIX}")
set_property(GLOBAL PROPERTY QUORVEN_PKGCONFIG_MODULES "")

# quorven_install_library(TARGET NAME name HEADERS files... DESCRIPTION text
#                         [REQUIRES pkg-config modules...])
# Installs a library of the project as Quorven::NAME, its headers in include/quorven/NAME
# and a pkg-config file quorven-NAME.pc. A shared library gets the project's version and
# soname. The target's own include folders hold in the build tree; installed, its headers'
# folder takes their place.
function(quorven_install_library target)
    cmake_parse_arguments(LIB "" "NAME;DESCRIPTION" "HEADERS;REQUIRES" ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        set_target_properties(${target} PROPERTIES
            VERSION ${PROJECT_VERSION}
            SOVERSION ${PROJECT_VERSION_MAJOR}
            # The other platform libraries lie beside it, in the build tree as installed.
            INSTALL_RPATH "$ORIGIN"
            BUILD_WITH_INSTALL_RPATH ON)
    endif()
    set(headers_dir ${QUORVEN_INSTALL_HEADERS_DIR}/${LIB_NAME})
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set(interface_includes "")
    foreach(dir ${includes})
        list(APPEND interface_includes "$<BUILD_INTERFACE:${dir}>")
    endforeach()
    list(APPEND interface_includes "$<INSTALL_INTERFACE:${headers_dir}>")
    set_target_properties(${target} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${interface_includes}"
        EXPORT_NAME ${LIB_NAME})
    install(TARGETS ${target} EXPORT QuorvenTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${LIB_HEADERS} DESTINATION ${headers_dir})

    set(PC_NAME quorven-${LIB_NAME})
    set(PC_DESCRIPTION "${LIB_DESCRIPTION}")
    list(JOIN LIB_REQUIRES " " PC_REQUIRES)
    set(PC_CFLAGS "-I\${includedir}/quorven/${LIB_NAME}")
    set(PC_LIBS "-L\${libdir} -l$<TARGET_FILE_BASE_NAME:${target}>")
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(PC_LIBS "")
    endif()
    set(PC_LIBS_PRIVATE "")
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "STATIC_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
        if("Threads::Threads" IN_LIST links)
            set(PC_LIBS_PRIVATE "-pthread")
        endif()
    endif()
    quorven_write_pkgconfig(${PC_NAME})
    set_property(GLOBAL APPEND PROPERTY QUORVEN_PKGCONFIG_MODULES ${PC_NAME})
endfunction()

# Writes NAME.pc from the template with the PC_* variables of the caller, and installs it.
function(quorven_write_pkgconfig name)
    configure_file(${QUORVEN_PKGCONFIG_TEMPLATE} ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc.in
        @ONLY)
    # Library file names are known only at generation time.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc
        INPUT ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc.in)
    install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc
        DESTINATION ${QUORVEN_INSTALL_PKGCONFIG_DIR})
endfunction()

# quorven_install_addon(TARGET): a translator add-on, into lib/quorven/translators; it
# stays executable, since an add-on may also be a program.
function(quorven_install_addon target)
    # The build tree keeps add-ons in translators/ beside lib/; a prefix keeps them two
    # folders below its libraries.
    set_target_properties(${target} PROPERTIES
        INSTALL_RPATH "$ORIGIN/../lib;$ORIGIN/../.."
        BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${target} LIBRARY DESTINATION ${QUORVEN_INSTALL_TRANSLATORS_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
endfunction()

# quorven_install_program(TARGET): a command-line tool, into bin.
function(quorven_install_program target)
    file(RELATIVE_PATH to_libraries ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
        ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
    set(run_path "$ORIGIN/../lib")
    if(NOT to_libraries STREQUAL "../lib")
        list(APPEND run_path "$ORIGIN/${to_libraries}")
    endif()
    set_target_properties(${target} PROPERTIES
        INSTALL_RPATH "${run_path}"
        BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# The licence, the README and the documents, into share/doc/quorven.
function(quorven_install_documents)
    set(docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorven)
    install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${docs})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${docs}/docs
        FILES_MATCHING PATTERN "*.md")
endfunction()

# The CMake package and the pkg-config file for everything; called once, at the end.
function(quorven_install_package)
    install(EXPORT QuorvenTargets NAMESPACE Quorven:: DESTINATION ${QUORVEN_INSTALL_CMAKE_DIR})
    configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QuorvenConfig.cmake.in
        ${CMAKE_BINARY_DIR}/cmake/QuorvenConfig.cmake
        INSTALL_DESTINATION ${QUORVEN_INSTALL_CMAKE_DIR}
        PATH_VARS QUORVEN_INSTALL_TRANSLATORS_DIR)
    write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/QuorvenConfigVersion.cmake
        COMPATIBILITY SameMinorVersion)
    install(FILES ${CMAKE_BINARY_DIR}/cmake/QuorvenConfig.cmake
        ${CMAKE_BINARY_DIR}/cmake/QuorvenConfigVersion.cmake
        DESTINATION ${QUORVEN_INSTALL_CMAKE_DIR})

    get_property(modules GLOBAL PROPERTY QUORVEN_PKGCONFIG_MODULES)
    set(PC_NAME quorven)
    set(PC_DESCRIPTION "The Quorven platform libraries, translator framework and codecs")
    list(JOIN modules " " PC_REQUIRES)
    set(PC_CFLAGS "")
    set(PC_LIBS "")
    set(PC_LIBS_PRIVATE "")
    quorven_write_pkgconfig(quorven)
endfunction()
