# The texts the release carries beside the programs, installed with them when
# ORX_INSTALL_TEXTS is on (tools/release.sh): the readme of its system (with
# the project version in it), the licence, the changes (CHANGELOG.md as
# CHANGES.txt), and on Windows the licences of the libraries that
# kwo-host.exe and the page are built from, as Debian ships them. With the
# install() rules of the module, the stand-in, kwo-host and the page, the one
# list of what ships. tools/release.sh gives every text file of the Windows
# folder CRLF line ends, these among them.
option(ORX_INSTALL_TEXTS "Install the release's readme and licence texts with the programs" OFF)

if(ORX_INSTALL_TEXTS AND NOT EMSCRIPTEN)
  set(texts ${CMAKE_BINARY_DIR}/release_texts)
  if(WIN32)
    configure_file(${PROJECT_SOURCE_DIR}/docs/release/README-Windows.txt ${texts}/README-Windows.txt
                   @ONLY)
    set(licences "")
    foreach(package libassimp-dev libmeshoptimizer-dev zlib1g-dev libgif-dev libstb-dev libutfcpp-dev)
      string(REGEX REPLACE "-dev$" "" name ${package})
      file(READ /usr/share/doc/${package}/copyright copyright)
      string(APPEND licences "==== ${name} (Debian package ${package}) ====\n\n${copyright}\n")
    endforeach()
    file(WRITE ${texts}/THIRD-PARTY.txt "${licences}")
    install(FILES ${texts}/README-Windows.txt ${texts}/THIRD-PARTY.txt DESTINATION ${ORX_INSTALL_DIR})
  else()
    configure_file(${PROJECT_SOURCE_DIR}/docs/release/README-Linux.txt ${texts}/README.txt @ONLY)
    install(FILES ${texts}/README.txt DESTINATION ${ORX_INSTALL_DIR})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${ORX_INSTALL_DIR} RENAME CHANGES.txt)
  if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ORX_INSTALL_DIR} RENAME LICENSE.txt)
  else()
    message(WARNING "the project has no LICENSE file; the release carries none")
  endif()
endif()
