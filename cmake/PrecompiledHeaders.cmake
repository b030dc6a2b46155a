# The Qt and standard headers nearly every unit includes, parsed once per build into one
# precompiled header that every library, test and benchmark reuses: parsing them took about
# half of each unit's compile time.
#
# A precompiled header serves only units compiled with the same flags and the same meaning of
# the macros it uses, so units defining QT_NO_KEYWORDS or _REENTRANT (the GLib-, GStreamer- and
# PulseAudio-facing backends and their tests) compile without it, and the QtTest headers, whose content follows the Qt modules a test links, stay
# out of it. A unit that cannot use it fails to build (-Werror=invalid-pch) instead of quietly
# parsing everything again.

set(TAMSO_PRECOMPILED_HEADERS
    <algorithm> <chrono> <cmath> <functional> <memory> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QStringView> <QTimer>
    <QUrl> <QColor> <QFontMetricsF> <QImage> <QPainter> <QHBoxLayout> <QLabel> <QVBoxLayout> <QWidget>
    <qcoro/qcorotask.h>)

function(tamso_add_precompiled_headers)
    file(WRITE ${PROJECT_BINARY_DIR}/tamso_precompiled.cpp "// The unit the shared precompiled header is made for.\n")
    add_library(tamso_precompiled STATIC ${PROJECT_BINARY_DIR}/tamso_precompiled.cpp)
    # Qt defines QT_<MODULE>_LIB for each module a target links, and a unit may use the header only
    # when every macro defined as it was made is defined alike: made with Qt Core's definitions
    # alone, the header serves every target that links Qt, whichever modules it adds. The other
    # modules lend only their headers.
    target_link_libraries(tamso_precompiled PRIVATE Qt6::Core)
    target_include_directories(tamso_precompiled SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:QCoro6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
    set_target_properties(tamso_precompiled PROPERTIES AUTOMOC OFF)
    target_precompile_headers(tamso_precompiled PRIVATE ${TAMSO_PRECOMPILED_HEADERS})
endfunction()

# The build's own targets below `directory` that compile C++.
function(tamso_compiled_targets directory out)
    set(found)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        tamso_compiled_targets(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether a target compiles with -pthread or -D_REENTRANT, which some pkg-config libraries (GLib,
# PulseAudio, GStreamer) pass on through what links them: both change the meaning of the C
# library's headers.
function(tamso_compiles_reentrant target out)
    set(pending ${target})
    set(seen)
    set(reentrant FALSE)
    while(pending AND NOT reentrant)
        list(POP_FRONT pending current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(options ${current} INTERFACE_COMPILE_OPTIONS)
        if(options MATCHES "-pthread|-D_REENTRANT")
            set(reentrant TRUE)
        endif()
        get_target_property(imported ${current} IMPORTED)
        set(links)
        if(NOT imported)
            get_target_property(own ${current} LINK_LIBRARIES)
            if(own)
                list(APPEND links ${own})
            endif()
        endif()
        get_target_property(passed ${current} INTERFACE_LINK_LIBRARIES)
        if(passed)
            list(APPEND links ${passed})
        endif()
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            list(APPEND pending ${link})
        endforeach()
    endwhile()
    set(${out} ${reentrant} PARENT_SCOPE)
endfunction()

# Every target that links Qt and compiles with the shared flags reuses the one precompiled header.
function(tamso_reuse_precompiled_headers)
    tamso_compiled_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(definitions ${target} COMPILE_DEFINITIONS)
        get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
        if(target STREQUAL "tamso_precompiled" OR NOT links OR disabled OR "QT_NO_KEYWORDS" IN_LIST definitions)
            continue()
        endif()
        tamso_compiles_reentrant(${target} reentrant)
        if(reentrant)
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM tamso_precompiled)
        target_compile_options(${target} PRIVATE -Werror=invalid-pch)
    endforeach()
endfunction()
