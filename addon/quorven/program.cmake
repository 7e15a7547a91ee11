# Makes build/translators/Quorven.so a program as well as an add-on: it carries the C
# runtime's position-independent start file, names the system's dynamic loader in an
# .interp section and enters at _start, which calls the settings program's main. Loaded
# with dlopen it is an ordinary add-on: neither _start nor main runs then.

# The dynamic loader's path, read off a system program.
set(QUORVEN_INTERP_SOURCE_BINARY /bin/sh)
set(interp_dump ${CMAKE_CURRENT_BINARY_DIR}/interp.bin)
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
message(STATUS "Dynamic loader for the settings program: ${QUORVEN_INTERP}")
set(interp_source ${CMAKE_CURRENT_BINARY_DIR}/program_interp.c)
file(WRITE ${interp_source}.in
    "/* Generated: the dynamic loader that runs the add-on as a program. */\n"
    "const char quorven_program_interp[] __attribute__((section(\".interp\"), used)) =\n"
    "    \"@QUORVEN_INTERP@\";\n")
configure_file(${interp_source}.in ${interp_source} @ONLY)

# The C runtime's start file for position-independent programs.
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=Scrt1.o
    OUTPUT_VARIABLE QUORVEN_START_FILE OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${QUORVEN_START_FILE}" OR NOT EXISTS "${QUORVEN_START_FILE}")
    message(FATAL_ERROR "The C compiler has no Scrt1.o")
endif()

target_sources(Quorven PRIVATE ${interp_source} ${QUORVEN_START_FILE}
    $<TARGET_OBJECTS:quorven_program> $<TARGET_OBJECTS:translator_window>)
target_link_options(Quorven PRIVATE -Wl,-e,_start)

# The program's resources go into their own section once the add-on is linked.
set(resources_file ${CMAKE_CURRENT_BINARY_DIR}/Quorven.resources)
add_custom_command(TARGET Quorven POST_BUILD
    COMMAND make_program_resources ${resources_file}
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.resources
        --add-section .resources=${resources_file}
        --set-section-flags .resources=noload,readonly
        $<TARGET_FILE:Quorven>
    COMMENT "Storing the settings program's resources in Quorven.so"
    VERBATIM)
add_dependencies(Quorven make_program_resources)
