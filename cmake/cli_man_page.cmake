# Makes brimvale-cli's man page from the program itself, so it never drifts from its help:
# help2man turns the overview into the page, each command's own --help becomes a COMMANDS
# section, and INCLUDE adds the sections no --help holds (environment, files, examples).
#   cmake -DCLI=brimvale-cli -DVERSION=1.0 -DINCLUDE=brimvale-cli.h2m -DOUTPUT=brimvale-cli.1.gz
#         -P cli_man_page.cmake
find_program(HELP2MAN help2man REQUIRED)

function(run_cli out)
    execute_process(COMMAND ${CLI} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "'${CLI} ${ARGN}' failed: ${status}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands are the ones the overview lists, so a new command gets its section unasked.
run_cli(overview --help)
string(REGEX REPLACE ".*\nCommands:\n" "" listing "${overview}")
string(REGEX REPLACE "\n\n.*" "" listing "${listing}")
string(REGEX MATCHALL "(^|\n)  [a-z][a-z-]*" commands "${listing}")
if(NOT commands)
    message(FATAL_ERROR "no commands found in the help of ${CLI}")
endif()

set(section "[COMMANDS]\n")
foreach(command ${commands})
    string(STRIP "${command}" command)
    run_cli(text ${command} --help)
    # Shown as it is printed: no line may start a request, and a backslash or a dash is text.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" "\n\\&" text "${text}")
    string(APPEND section ".SS ${command}\n.nf\n\\&${text}\n.fi\n")
endforeach()
file(READ ${INCLUDE} extra)
get_filename_component(work_dir ${OUTPUT} DIRECTORY)
set(include_file ${work_dir}/brimvale-cli.h2m)
file(WRITE ${include_file} "${section}\n${extra}")

set(page ${work_dir}/brimvale-cli.1)
execute_process(
    COMMAND ${HELP2MAN} --no-info --version-string=${VERSION}
            "--name=convert video and audio files with Brimvale's profiles"
            --include=${include_file} --output=${page} ${CLI}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man could not make the page of ${CLI}: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${page} -DOUTPUT=${OUTPUT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not compress ${page}")
endif()
