# Writes OUTPUT: the JUCE source SOURCE with the patch PATCH applied exactly (no fuzz, no offsets
# guessed at), or stops with an error when it does not apply. Run as a script:
#   cmake -DSOURCE=<file> -DPATCH=<file> -DOUTPUT=<file> -P ApplyJucePatch.cmake
find_program(QV_PATCH_PROGRAM patch)
if(NOT QV_PATCH_PROGRAM)
    message(FATAL_ERROR "The program 'patch' is needed to mend a JUCE source (Debian package patch).")
endif()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(REMOVE "${OUTPUT}")
execute_process(
    COMMAND "${QV_PATCH_PROGRAM}" --batch --forward --fuzz=0 --reject-file=- --output=${OUTPUT} "${SOURCE}" "${PATCH}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR
        "${PATCH} no longer applies to ${SOURCE}: the JUCE source has changed. Check whether the "
        "fault it mends is still there, then update or drop the patch.\n${output}")
endif()
