# quorven_make_program(TARGET INFO_SOURCE)
# Makes the add-on TARGET a program as well as an add-on: the link adds the C runtime's
# position-independent start file, an .interp section naming the system's dynamic loader,
# the settings program's entry (standalone/main.cpp) and its window, and enters at _start.
# INFO_SOURCE defines the add-on's sProgramInfo (standalone/ProgramInfo.h): the window's
# title, the application's signature and what the program's resources carry, which a
# writer built from the same source stores in the add-on's .resources section once it is
# linked. Loaded with dlopen the file is an ordinary add-on: neither _start nor main runs
# then, and the version script keeps both out of its exported symbols.
include_guard(GLOBAL)

# The dynamic loader's path, read off a system program.
set(QUORVEN_INTERP_SOURCE_BINARY /bin/sh)
set(interp_dump ${CMAKE_BINARY_DIR}/program/interp.bin)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/program)
execute_process(
    COMMAND ${CMAKE_OBJCOPY} -O binary --only-section=.interp ${QUORVEN_INTERP_SOURCE_BINARY}
        ${interp_dump}
    RESULT_VARIABLE interp_result)
if(NOT interp_result EQUAL 0 OR NOT EXISTS ${interp_dump})
    message(FATAL_ERROR "Cannot read the dynamic loader's path off ${QUORVEN_INTERP_SOURCE_BINARY}")
endif()
file(STRINGS ${interp_dump} QUORVEN_INTERP LIMIT_COUNT 1)
if(NOT QUORVEN_INTERP MATCHES "^/")
    message(FATAL_ERROR "${QUORVEN_INTERP_SOURCE_BINARY} names no dynamic loader")
endif()
message(STATUS "Dynamic loader for the settings programs: ${QUORVEN_INTERP}")
set(interp_source ${CMAKE_BINARY_DIR}/program/program_interp.c)
file(WRITE ${interp_source}.in
    "/* Generated: the dynamic loader that runs an add-on as a program. */\n"
    "const char quorven_program_interp[] __attribute__((section(\".interp\"), used)) =\n"
    "    \"@QUORVEN_INTERP@\";\n")
configure_file(${interp_source}.in ${interp_source} @ONLY)

# The C runtime's start file for position-independent programs.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=Scrt1.o
    OUTPUT_VARIABLE start_file OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${start_file}" OR NOT EXISTS "${start_file}")
    message(FATAL_ERROR "The C compiler has no Scrt1.o")
endif()

# Functions see their caller's variables, not this file's: what they need is kept here.
set_property(GLOBAL PROPERTY QUORVEN_PROGRAM_START_SOURCES ${interp_source} ${start_file})
set_property(GLOBAL PROPERTY QUORVEN_PROGRAM_RESOURCES_DIR ${CMAKE_BINARY_DIR}/program)

function(quorven_make_program target info_source)
    get_filename_component(info_source ${info_source} ABSOLUTE)
    get_filename_component(info_dir ${info_source} DIRECTORY)
    get_property(start_sources GLOBAL PROPERTY QUORVEN_PROGRAM_START_SOURCES)
    get_property(resources_dir GLOBAL PROPERTY QUORVEN_PROGRAM_RESOURCES_DIR)

    target_sources(${target} PRIVATE ${start_sources} ${info_source}
        $<TARGET_OBJECTS:settings_program> $<TARGET_OBJECTS:translator_window>)
    target_link_libraries(${target} PRIVATE settings_program_info)
    target_link_options(${target} PRIVATE -Wl,-e,_start)

    # The writer of this program's resources: the shared writer and the add-on's table,
    # which may name the add-on's version and notice from the headers beside it.
    set(writer ${target}_resources_writer)
    add_executable(${writer} ${info_source} $<TARGET_OBJECTS:program_resources_writer>)
    target_include_directories(${writer} PRIVATE ${info_dir})
    target_link_libraries(${writer} PRIVATE settings_program_info translator_framework
        translation be)
    set_target_properties(${writer} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${resources_dir})

    # The resources go into their own section once the add-on is linked.
    set(resources_file ${resources_dir}/${target}.resources)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${writer} ${resources_file}
        COMMAND ${CMAKE_OBJCOPY} --remove-section=.resources
            --add-section .resources=${resources_file}
            --set-section-flags .resources=noload,readonly
            $<TARGET_FILE:${target}>
        COMMENT "Storing the settings program's resources in $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
    add_dependencies(${target} ${writer})
endfunction()
