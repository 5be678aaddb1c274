# Compresses INPUT into OUTPUT as Debian ships man pages and changelogs: best compression, and
# no name or time stamp inside, so the same input always gives the same bytes.
#   cmake -DINPUT=file -DOUTPUT=file.gz -P gzip_file.cmake
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "gzip could not compress ${INPUT}: ${status}")
endif()
