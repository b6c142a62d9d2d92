# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks that everything lands
# where the desktop looks for it: the program on the path's bin, the menu
# entry in share/applications, each icon in the hicolor size folder that
# matches its real size, the data files and help in share/tempolibrio, the
# manual page, the AppStream metadata and the package's copyright.
# The entry's Exec and Icon must name what was installed. Also checks that
# the build put the help beside the program, where F1 opens it.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -P installlayout.cmake

foreach(var BUILD_DIR SOURCE_DIR SCRATCH)
    if(NOT ${var})
        message(FATAL_ERROR "installlayout: ${var} is not set")
    endif()
endforeach()

set(faults "")
macro(fault text)
    string(APPEND faults "  ${text}\n")
endmacro()

# Help beside the program in the build tree, page for page.
file(GLOB_RECURSE help_sources RELATIVE ${SOURCE_DIR}/resources/help ${SOURCE_DIR}/resources/help/*)
if(NOT help_sources)
    fault("resources/help is empty")
endif()
foreach(page ${help_sources})
    if(NOT EXISTS ${BUILD_DIR}/bin/help/${page})
        fault("build/bin/help/${page} is missing")
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "installlayout: cmake --install failed:\n${out}")
endif()

# The desktop entry and what it names.
set(entry ${SCRATCH}/share/applications/tempolibrio.desktop)
if(NOT EXISTS ${entry})
    message(FATAL_ERROR "installlayout: no desktop entry at ${entry}")
endif()
file(STRINGS ${entry} exec_line REGEX "^Exec=")
file(STRINGS ${entry} icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec_line}")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(NOT exec OR NOT EXISTS ${SCRATCH}/bin/${exec} OR IS_DIRECTORY ${SCRATCH}/bin/${exec})
    fault("Exec=${exec}: no such program in bin")
endif()

foreach(size 16 24 32 48 64 128)
    set(png ${SCRATCH}/share/icons/hicolor/${size}x${size}/apps/${icon}.png)
    if(NOT EXISTS ${png})
        fault("icon ${size}x${size} for Icon=${icon} is missing")
        continue()
    endif()
    # Width and height are the big-endian words at bytes 16 and 20 (IHDR).
    file(READ ${png} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        fault("${size}x${size}/apps/${icon}.png is not a PNG picture")
    elseif(NOT width EQUAL size OR NOT height EQUAL size)
        fault("${size}x${size}/apps/${icon}.png is ${width}x${height}")
    endif()
endforeach()

foreach(file tempolibrio/Allarme.wav tempolibrio/ScadenzeData.fr3 tempolibrio/help/index.html
        tempolibrio/help/stile.css man/man1/tempolibrio.1.gz man/man1/Tempolibrio.1.gz
        metainfo/it.tempolibrio.Tempolibrio.metainfo.xml doc/tempolibrio/copyright doc/tempolibrio/changelog.gz)
    if(NOT EXISTS ${SCRATCH}/share/${file})
        fault("share/${file} is missing")
    endif()
endforeach()
if(NOT EXISTS ${SCRATCH}/bin/tempolibrio)
    fault("bin/tempolibrio, the lower-case command, is missing")
endif()
foreach(page ${help_sources})
    if(NOT EXISTS ${SCRATCH}/share/tempolibrio/help/${page})
        fault("share/tempolibrio/help/${page} is missing")
    endif()
endforeach()

if(faults)
    message(FATAL_ERROR "installlayout: the installation is not as the desktop expects:\n${faults}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "installlayout: program, entry, icons, sound and help installed in place")
