# JUCE 7.0.5's VST3 wrapper takes the size field at the end of a saved component state (the
# footer of its private data) on trust: one damaged byte there makes setStateInformation read far
# outside the data and crash the host before the plug-in's own state reader is reached. The
# plug-in's VST3 wrapper is therefore compiled from a copy of Debian's juce_VST3_Wrapper.cpp with
# juce-vst3-footer.patch applied, which checks the footer against the data and ignores a damaged
# one; everything else is Debian's JUCE as installed. The patch has to apply exactly, so a changed
# Debian file stops the configure step with an error instead of building something untested.
set(QV_VST3_WRAPPER_DIR ${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3)
set(QV_VST3_WRAPPER_PATCH ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-footer.patch)
set(QV_VST3_WRAPPER_MENDED ${CMAKE_BINARY_DIR}/juce-mend/juce_VST3_Wrapper.cpp)

execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${QV_VST3_WRAPPER_DIR}/juce_VST3_Wrapper.cpp -DPATCH=${QV_VST3_WRAPPER_PATCH}
            -DOUTPUT=${QV_VST3_WRAPPER_MENDED} -P ${CMAKE_CURRENT_LIST_DIR}/ApplyJucePatch.cmake
    RESULT_VARIABLE qv_mend_result
    ERROR_VARIABLE qv_mend_error)
if(NOT qv_mend_result EQUAL 0)
    message(FATAL_ERROR "${qv_mend_error}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${QV_VST3_WRAPPER_DIR}/juce_VST3_Wrapper.cpp ${QV_VST3_WRAPPER_PATCH})

# The copy lies outside JUCE's tree: its relative includes are found from the original's folder.
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${QV_VST3_WRAPPER_MENDED})
set_source_files_properties(${QV_VST3_WRAPPER_MENDED} PROPERTIES INCLUDE_DIRECTORIES ${QV_VST3_WRAPPER_DIR})
