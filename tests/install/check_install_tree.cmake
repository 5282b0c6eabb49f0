# Installs the build tree into a fresh prefix and checks that everything a
# desktop installation needs is there.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DWITH_APP=0|1 -P check_install_tree.cmake
file(REMOVE_RECURSE ${PREFIX})
# A DESTDIR in the environment would put the tree under it, outside PREFIX.
unset(ENV{DESTDIR})
# cmake --install writes its manifest into the build tree, where it tells a
# developer what their own install put where: it is put back as it was.
set(manifest ${BUILD_DIR}/install_manifest.txt)
if(EXISTS ${manifest})
  file(READ ${manifest} manifest_before)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(DEFINED manifest_before)
  file(WRITE ${manifest} "${manifest_before}")
else()
  file(REMOVE ${manifest})
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/numora-cli
  libexec/numora/numora-cli
  share/bash-completion/completions/numora-cli
  lib/systemd/system/numora-cid.service
  share/icons/hicolor/scalable/apps/numora.svg
  share/icons/hicolor/16x16/apps/numora.png
  share/icons/hicolor/32x32/apps/numora.png
  share/icons/hicolor/48x48/apps/numora.png
  share/numora/README.md
  share/man/man1/numora-cli.1.gz
  share/doc/numora/copyright
  share/doc/numora/changelog.gz
  share/lintian/overrides/numora)
if(WITH_APP)
  list(APPEND expected bin/numora share/applications/numora.desktop share/man/man1/numora.1.gz
       share/metainfo/jp.example.numora.metainfo.xml)
endif()
# The data directory's template: the dictionary files built from the sample,
# its sources with carrier.txt aside (so that a start loads the files), the
# help pages, format.txt for the written form of numbers, and carrier_names.txt
# for numora-cli import.
list(APPEND expected share/numora/database.dat share/numora/reverse.dat share/numora/ntt.txt
     share/numora/mobile.txt share/numora/format.txt share/numora/sources/carrier.txt
     share/numora/carrier_names.txt)
file(GLOB sample RELATIVE ${SOURCE_DIR}/data/sample ${SOURCE_DIR}/data/sample/help/*.html)
list(TRANSFORM sample PREPEND share/numora/)
list(APPEND expected ${sample})

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
set(missing ${expected})
list(REMOVE_ITEM missing ${installed})
set(unexpected ${installed})
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
  message(FATAL_ERROR "install tree differs\n  missing: ${missing}\n  unexpected: ${unexpected}")
endif()
foreach(program numora numora-cli)
  if(EXISTS ${PREFIX}/bin/${program})
    execute_process(COMMAND test -x ${PREFIX}/bin/${program} RESULT_VARIABLE not_executable)
    if(not_executable)
      message(FATAL_ERROR "bin/${program} is not executable")
    endif()
  endif()
endforeach()
# import and serve belong to the whole program under libexec, which
# bin/numora-cli becomes for them.
foreach(command import serve)
  execute_process(COMMAND ${PREFIX}/bin/numora-cli ${command} --help
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^usage: numora-cli ${command} " OR err)
    message(FATAL_ERROR "numora-cli ${command} --help from the install tree: ${status}\n${out}${err}")
  endif()
endforeach()
# The shipped dictionary files load as they are, and hold the sample's keys.
foreach(args "keys" "keys;--reverse")
  execute_process(COMMAND ${PREFIX}/bin/numora-cli ${args} --dir ${PREFIX}/share/numora
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "keys[ \t]+[1-9]" OR err)
    message(FATAL_ERROR "numora-cli ${args} on the installed template: ${status}\n${out}${err}")
  endif()
endforeach()
# Numbers get their written form there (the window's ハイフン区切り).
execute_process(COMMAND ${PREFIX}/bin/numora-cli format 0312345678 --dir ${PREFIX}/share/numora
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "03-1234-5678")
  message(FATAL_ERROR "numora-cli format on the installed template: ${status}\n${out}${err}")
endif()
foreach(file database.dat reverse.dat)
  file(READ ${PREFIX}/share/numora/${file} head LIMIT 4 HEX)
  if(NOT EXISTS ${PREFIX}/share/numora/${file} OR head STREQUAL "")
    message(FATAL_ERROR "share/numora/${file} is empty")
  endif()
endforeach()
# The caller-ID service's unit runs the service confined, and is only
# installed: nothing under etc/ enables it (the tree holds nothing else).
file(READ ${PREFIX}/lib/systemd/system/numora-cid.service unit)
foreach(line "ExecStart=/usr/bin/numora-cli serve --dir /usr/share/numora" "DynamicUser=yes"
             "ProtectSystem=strict" "ProtectHome=yes" "NoNewPrivileges=yes" "PrivateTmp=yes"
             "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX" "ReadOnlyPaths=/usr/share/numora")
  string(FIND "${unit}" "\n${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "lib/systemd/system/numora-cid.service lacks ${line}")
  endif()
endforeach()
list(LENGTH expected count)
message(STATUS "install tree holds all ${count} files")
