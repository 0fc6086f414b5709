# The program's code in layers, one object library per folder under source/, each built against
# only itself and the layers below it:
#   platform < model < engine < library < vault < processor < editor
# Includes are written from source/ ("engine/VoiceEngine.h"), so a shared include folder would let
# any file reach any layer. Each layer gets an include root of its own instead, in the build
# folder, holding links to its own folder and to the folders below it and nothing else: an include
# that runs back up a layer finds no file and stops the build.
#
# The objects are compiled exactly as the plug-in's shared code compiles its own files (its JUCE
# settings, definitions and flags), and the shared code `Quorvel` takes them all in. The engine's
# tests link the engine's layers with JUCE's audio modules alone (qv_juce_audio), no GUI.
set(QV_LAYERS platform model engine library vault processor editor)
set(QV_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer-includes)

# JUCE's modules below its GUI, compiled once for what links the engine without the plug-in.
add_library(qv_juce_audio STATIC)
target_link_libraries(qv_juce_audio
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(qv_juce_audio PUBLIC ${QV_JUCE_DEFINITIONS})
target_include_directories(qv_juce_audio INTERFACE $<TARGET_PROPERTY:qv_juce_audio,INCLUDE_DIRECTORIES>)
target_compile_definitions(qv_juce_audio INTERFACE $<TARGET_PROPERTY:qv_juce_audio,COMPILE_DEFINITIONS>)
target_link_libraries(qv_juce_audio INTERFACE PkgConfig::CODECS PkgConfig::HWY)

# qv_layer_root(<layer>): the include root that sees <layer> and every layer below it.
function(qv_layer_root layer out_var)
    list(FIND QV_LAYERS ${layer} top)
    set(root ${QV_LAYER_ROOTS}/${layer})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    foreach(index RANGE ${top})
        list(GET QV_LAYERS ${index} below)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/source/${below} ${root}/${below} SYMBOLIC)
    endforeach()
    set(${out_var} ${root} PARENT_SCOPE)
endfunction()

set(QV_BELOW)
foreach(layer IN LISTS QV_LAYERS)
    file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/source/${layer}/*.cpp
        ${PROJECT_SOURCE_DIR}/source/${layer}/*.h)
    add_library(qv_${layer} OBJECT ${layer_sources})
    qv_layer_root(${layer} root)
    target_include_directories(qv_${layer} PRIVATE ${root} $<TARGET_PROPERTY:Quorvel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(qv_${layer} PRIVATE $<TARGET_PROPERTY:Quorvel,COMPILE_DEFINITIONS>)
    target_link_libraries(qv_${layer}
        PUBLIC
            ${QV_BELOW}
            PkgConfig::HWY
        PRIVATE
            juce::juce_recommended_config_flags
            juce::juce_recommended_lto_flags
            juce::juce_recommended_warning_flags)
    set_target_properties(qv_${layer} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden)
    target_link_libraries(Quorvel PRIVATE qv_${layer})
    list(APPEND QV_BELOW qv_${layer})
endforeach()

# The cabinet artwork's generated header.
add_dependencies(qv_editor QuorvelAssets)

# Every include of every layer, headers too, points at its own layer or one below it.
file(GLOB_RECURSE QV_LAYER_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/source/*.cpp ${PROJECT_SOURCE_DIR}/source/*.h)
set(QV_LAYER_CHECK_STAMP ${CMAKE_BINARY_DIR}/layer-includes/checked.stamp)
string(REPLACE ";" "," QV_LAYER_LIST "${QV_LAYERS}")
add_custom_command(OUTPUT ${QV_LAYER_CHECK_STAMP}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/source -DLAYERS=${QV_LAYER_LIST}
            -DSTAMP=${QV_LAYER_CHECK_STAMP} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    DEPENDS ${QV_LAYER_FILES} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    COMMENT "Checking that no include runs back up a layer"
    VERBATIM)
add_custom_target(qv_layer_check DEPENDS ${QV_LAYER_CHECK_STAMP})
add_dependencies(Quorvel qv_layer_check)

# Whatever links the whole plug-in (the tests above the engine, the tools, the benchmarks) sees
# every layer.
target_include_directories(Quorvel INTERFACE ${QV_LAYER_ROOTS}/editor)

# The engine's double-precision filters must round the same on every SIMD target: no contraction
# into fused multiply-adds, which the AVX2 and AVX-512 targets would otherwise allow.
file(GLOB QV_ENGINE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/source/engine/*.cpp)
set_source_files_properties(${QV_ENGINE_SOURCES} PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
if(QUORVEL_SANITIZE)
    # The batch cascade carries nearly all of the render's arithmetic: optimised, the sanitized
    # engine tests keep their speed.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/source/engine/CascadeBatch.cpp
        PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-O3")
endif()
