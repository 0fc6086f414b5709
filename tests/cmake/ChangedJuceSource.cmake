# The JUCE patch applies to Debian's file as installed, and a copy of that file changed where the
# patch looks stops the build with the error that the patch no longer applies. Run as a script:
#   cmake -DSOURCE=<JUCE file> -DPATCH=<patch> -DAPPLY=<ApplyJucePatch.cmake> -DWORK=<folder> -P ChangedJuceSource.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(apply_patch source output result_var error_var)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DPATCH=${PATCH} -DOUTPUT=${output} -P ${APPLY}
        RESULT_VARIABLE result OUTPUT_VARIABLE error ERROR_VARIABLE error)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${error_var} "${error}" PARENT_SCOPE)
endfunction()

apply_patch("${SOURCE}" "${WORK}/mended.cpp" result error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The patch does not apply to the installed file:\n${error}")
endif()
file(READ "${WORK}/mended.cpp" mended)
string(FIND "${mended}" "isIntactPrivateData (buffer, (size_t) size, privateDataSize)" found)
if(found EQUAL -1)
    message(FATAL_ERROR "The mended file lacks the footer check.")
endif()

# A line the patch replaces, and a line beside each of its two hunks. sed keeps the file's CR LF
# line ends, which CMake's own file reading would drop.
find_program(SED sed REQUIRED)
file(SIZE "${SOURCE}" original_size)
foreach(line IN ITEMS
        "size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64)"
        "privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize)"
        "destData.append (extraData.getData(), extraData.getDataSize())")
    execute_process(COMMAND ${SED} "s|${line}|${line} /* changed */|" "${SOURCE}"
        OUTPUT_FILE "${WORK}/changed.cpp" RESULT_VARIABLE result)
    file(SIZE "${WORK}/changed.cpp" changed_size)
    if(NOT result EQUAL 0 OR changed_size EQUAL original_size)
        message(FATAL_ERROR "The installed file has no line '${line}' to change.")
    endif()

    apply_patch("${WORK}/changed.cpp" "${WORK}/changed-mended.cpp" result error)
    if(result EQUAL 0)
        message(FATAL_ERROR "The patch applied to a file whose line '${line}' had changed.")
    endif()
    string(FIND "${error}" "no longer applies" said)
    if(said EQUAL -1 OR EXISTS "${WORK}/changed-mended.cpp")
        message(FATAL_ERROR "A changed line '${line}' did not stop with a clear error and no output:\n${error}")
    endif()
endforeach()
message(STATUS "The patch applies to the installed file and refuses every changed copy.")
