# The unit tests (one GoogleTest executable per folder under tests/unit, qv_<area>_tests) and the
# host tests, which load the built VST3 bundle (qv_host_tests); all run through CTest.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# The test main and the allocation counter need JUCE's core alone; each test executable brings
# the JUCE it links (the plug-in's, or the audio modules alone for the engine's tests).
file(GLOB QV_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
add_library(qv_test_support OBJECT ${QV_TEST_SUPPORT_SOURCES})
target_include_directories(qv_test_support
    PUBLIC ${PROJECT_SOURCE_DIR}/tests/support
    PRIVATE $<TARGET_PROPERTY:qv_juce_audio,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(qv_test_support PRIVATE $<TARGET_PROPERTY:qv_juce_audio,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(qv_test_support PUBLIC GTest::gtest)

# The tests' view of a processor's members, built once against the whole plug-in.
file(GLOB QV_PROCESSOR_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/processor/*.cpp)
add_library(qv_processor_test_support OBJECT ${QV_PROCESSOR_TEST_SUPPORT_SOURCES})
target_link_libraries(qv_processor_test_support PUBLIC qv_test_support PRIVATE Quorvel)

# The engine's tests link the engine and the layers below it, and JUCE without its GUI modules;
# they see no include of a layer above the engine.
set(QV_ENGINE_TEST_AREAS engine lofi offline support)

# The library tests share the machine-wide named lock of the library file, and some hold it for
# longer than a change waits, as a busy instance elsewhere would: they run alone, so that no other
# test's change of a library meets their lock and is kept unwritten.
set(QV_TEST_PROPERTIES_library RUN_SERIAL TRUE)

# Tests that open windows run under an X display of their own.
set(QV_WITH_DISPLAY ${PROJECT_SOURCE_DIR}/scripts/with-display.sh)
set(QV_TOLERANT_X_ERRORS ${PROJECT_SOURCE_DIR}/tools/quorvel-host/TolerantXErrors.cpp)

# One executable per folder under tests/unit.
file(GLOB QV_TEST_AREAS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/*)
foreach(area_dir IN LISTS QV_TEST_AREAS)
    if(IS_DIRECTORY ${area_dir})
        get_filename_component(area ${area_dir} NAME)
        file(GLOB area_sources CONFIGURE_DEPENDS ${area_dir}/*.cpp)
        if(area_sources)
            add_executable(qv_${area}_tests ${area_sources})
            target_link_libraries(qv_${area}_tests PRIVATE qv_test_support GTest::gmock)
            if(area IN_LIST QV_ENGINE_TEST_AREAS)
                target_link_libraries(qv_${area}_tests PRIVATE qv_engine qv_model qv_platform qv_juce_audio)
                target_include_directories(qv_${area}_tests PRIVATE ${QV_LAYER_ROOTS}/engine)
            else()
                target_link_libraries(qv_${area}_tests PRIVATE qv_processor_test_support Quorvel)
            endif()
            if(area STREQUAL "editor")
                target_sources(qv_editor_tests PRIVATE ${QV_TOLERANT_X_ERRORS})
                target_include_directories(qv_editor_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools/quorvel-host)
                set_target_properties(qv_editor_tests PROPERTIES CROSSCOMPILING_EMULATOR ${QV_WITH_DISPLAY})
            endif()
            gtest_discover_tests(qv_${area}_tests
                DISCOVERY_TIMEOUT 120
                PROPERTIES LABELS unit TIMEOUT 600 ${QV_TEST_PROPERTIES_${area}})
        endif()
    endif()
endforeach()

# A second process for the library's cross-process test: it saves records into a library file.
add_executable(qv_library_writer ${PROJECT_SOURCE_DIR}/tests/unit/library/writer/LibraryWriterMain.cpp)
target_link_libraries(qv_library_writer PRIVATE Quorvel)
if(TARGET qv_library_tests)
    add_dependencies(qv_library_tests qv_library_writer)
    target_compile_definitions(qv_library_tests PRIVATE
        QV_LIBRARY_WRITER="$<TARGET_FILE:qv_library_writer>")
endif()

# The host tests load the built bundle like a DAW does; they share only the test main and the
# allocation counter with the unit tests, never the program's classes.
file(GLOB QV_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/host/*.cpp)
add_executable(qv_host_tests ${QV_HOST_TEST_SOURCES}
    ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp
    ${PROJECT_SOURCE_DIR}/tools/quorvel-host/Screenshot.cpp
    ${QV_TOLERANT_X_ERRORS})
target_include_directories(qv_host_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/host
    ${PROJECT_SOURCE_DIR}/tests/support
    ${PROJECT_SOURCE_DIR}/tools/quorvel-host)
target_link_libraries(qv_host_tests PRIVATE qv_host_support GTest::gtest)
target_compile_definitions(qv_host_tests PRIVATE
    QV_PLUGIN_BUNDLE="${QV_VST3_BUNDLE}"
    QV_HOST_TOOL="$<TARGET_FILE:quorvel-host>")
add_dependencies(qv_host_tests Quorvel_VST3 quorvel-host)
set_target_properties(qv_host_tests PROPERTIES CROSSCOMPILING_EMULATOR ${QV_WITH_DISPLAY})
gtest_discover_tests(qv_host_tests
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS host TIMEOUT 900)

# The mended JUCE source (cmake/JuceVst3Mend.cmake): the patch applies to Debian's file, and a
# changed file stops the build.
add_test(NAME JuceMend.aChangedJuceSourceStopsTheBuild
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${QV_VST3_WRAPPER_DIR}/juce_VST3_Wrapper.cpp -DPATCH=${QV_VST3_WRAPPER_PATCH}
            -DAPPLY=${PROJECT_SOURCE_DIR}/cmake/ApplyJucePatch.cmake -DWORK=${CMAKE_CURRENT_BINARY_DIR}/juce-mend-check
            -P ${PROJECT_SOURCE_DIR}/tests/cmake/ChangedJuceSource.cmake)
set_tests_properties(JuceMend.aChangedJuceSourceStopsTheBuild PROPERTIES LABELS unit)
