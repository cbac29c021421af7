# The texts the release carries beside the programs, installed with them when
# ORX_INSTALL_TEXTS is on (tools/release.sh): the readme of its system, the
# licence, and on Windows the licences of the libraries that kwo-host.exe and
# the page are built from, as Debian ships them. With the install() rules of
# the module, the stand-in, kwo-host and the page, the one list of what ships.
option(ORX_INSTALL_TEXTS "Install the release's readme and licence texts with the programs" OFF)

# A text with CRLF line ends, for Notepad before Windows 10.
function(orx_crlf_text text out)
  string(REGEX REPLACE "\r*\n" "\r\n" crlf "${text}")
  if(NOT crlf STREQUAL "" AND NOT crlf MATCHES "\n$")
    string(REGEX REPLACE "\r*$" "\r" crlf "${crlf}")
  endif()
  file(WRITE ${out} "${crlf}")
endfunction()

if(ORX_INSTALL_TEXTS AND NOT EMSCRIPTEN)
  set(texts ${CMAKE_BINARY_DIR}/release_texts)
  if(WIN32)
    file(READ ${PROJECT_SOURCE_DIR}/docs/release/README-Windows.txt readme)
    orx_crlf_text("${readme}" ${texts}/README-Windows.txt)
    set(licences "")
    foreach(package libassimp-dev libmeshoptimizer-dev zlib1g-dev libgif-dev libstb-dev libutfcpp-dev)
      string(REGEX REPLACE "-dev$" "" name ${package})
      file(READ /usr/share/doc/${package}/copyright copyright)
      string(APPEND licences "==== ${name} (Debian package ${package}) ====\n\n${copyright}\n")
    endforeach()
    orx_crlf_text("${licences}" ${texts}/THIRD-PARTY.txt)
    install(FILES ${texts}/README-Windows.txt ${texts}/THIRD-PARTY.txt DESTINATION ${ORX_INSTALL_DIR})
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/docs/release/README-Linux.txt DESTINATION ${ORX_INSTALL_DIR}
            RENAME README.txt)
  endif()
  if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ORX_INSTALL_DIR} RENAME LICENSE.txt)
  else()
    message(WARNING "the project has no LICENSE file; the release carries none")
  endif()
endif()
