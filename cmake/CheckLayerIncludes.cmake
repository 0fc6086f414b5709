# Run by the build (cmake -P) after every change of a source: stops the build when a file of one
# layer includes a layer above it. The layers' include roots already stop every source file that
# reaches such an include; this also finds one in a header that only higher layers include.
#   -DSOURCE_DIR=<source/> -DLAYERS=<lowest,...,highest> -DSTAMP=<file touched when all is well>
cmake_minimum_required(VERSION 3.22)
string(REPLACE "," ";" LAYERS "${LAYERS}")
set(allowed)
set(violations)
foreach(layer IN LISTS LAYERS)
    list(APPEND allowed ${layer})
    file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
    foreach(file IN LISTS files)
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "\"([a-z]+)/" match "${line}")
            set(target ${CMAKE_MATCH_1})
            if(target IN_LIST LAYERS AND NOT target IN_LIST allowed)
                file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
                list(APPEND violations "${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " listed)
    message(FATAL_ERROR "An include runs back up a layer (${LAYERS}, lowest first):\n  ${listed}")
endif()
file(TOUCH ${STAMP})
