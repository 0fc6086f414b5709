# The cabinet artwork, compiled into the module as binary data (QuorvelArtwork.h, namespace
# QuorvelArtwork). tools/cabinet-art draws resources/cabinet.png.
juce_add_binary_data(QuorvelAssets
    HEADER_NAME QuorvelArtwork.h
    NAMESPACE QuorvelArtwork
    SOURCES ${CMAKE_SOURCE_DIR}/resources/cabinet.png)

# The VST3 module is a shared object: its static parts must be position-independent.
set_target_properties(QuorvelAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
