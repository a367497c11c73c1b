# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Quelvar
# quelvar-server as a systemd user service, socket-activated on the four addresses the program's
# build settings name, and enabled for every user by the links in sockets.target.wants (under
# lib/systemd/user of the prefix: the package owns them, and a user can still mask the sockets).
# Only for settings on loopback: a server for other hosts is not this machine's to start.
set(QUELVAR_UNIT_DIR lib/systemd/user)
set(QUELVAR_UNIT_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/systemd)
set(primary_address "${QUELVAR_SERVER_HOST}")
set(backup_address "${QUELVAR_BACKUP_HOST}")
set(paipai_address "${QUELVAR_PAIPAI_SEARCH_HOST}")
set(media_address "${QUELVAR_SHOP_HOST}")

set(loopback TRUE)
foreach(name primary backup paipai media)
  if(NOT "${${name}_address}" MATCHES "^(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|\\[::1\\]):[0-9]+$")
    set(loopback FALSE)
  endif()
endforeach()
if(NOT loopback)
  message(STATUS "The server's systemd units are not installed: the build settings name hosts beyond loopback")
else()
  if(NOT QUELVAR_IMAGE_HOST STREQUAL QUELVAR_SHOP_HOST OR NOT QUELVAR_QQSTATUS_HOST STREQUAL QUELVAR_SHOP_HOST)
    message(WARNING "The server's media socket listens on QUELVAR_SHOP_HOST (${QUELVAR_SHOP_HOST}) only")
  endif()

  file(MAKE_DIRECTORY ${QUELVAR_UNIT_BUILD_DIR}/sockets.target.wants)
  foreach(name primary backup paipai media)
    set(QUELVAR_SOCKET_NAME ${name})
    set(QUELVAR_SOCKET_ADDRESS "${${name}_address}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/quelvar-server.socket.in
                   ${QUELVAR_UNIT_BUILD_DIR}/quelvar-server-${name}.socket @ONLY)
    file(CREATE_LINK ../quelvar-server-${name}.socket
         ${QUELVAR_UNIT_BUILD_DIR}/sockets.target.wants/quelvar-server-${name}.socket SYMBOLIC)
    install(FILES ${QUELVAR_UNIT_BUILD_DIR}/quelvar-server-${name}.socket DESTINATION ${QUELVAR_UNIT_DIR})
  endforeach()
  install(DIRECTORY ${QUELVAR_UNIT_BUILD_DIR}/sockets.target.wants DESTINATION ${QUELVAR_UNIT_DIR})

  # The service names the installed binary, whose path is known only when installing; the copy in
  # the build tree names the built one, for the unit checks of the tests.
  install(CODE "
    set(QUELVAR_SERVER_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quelvar-server\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/quelvar-server.service.in\"
                   \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUELVAR_UNIT_DIR}/quelvar-server.service\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUELVAR_UNIT_DIR}/quelvar-server.service\")")
  set(QUELVAR_SERVER_EXEC ${PROJECT_BINARY_DIR}/server/quelvar-server)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quelvar-server.service.in ${QUELVAR_UNIT_BUILD_DIR}/quelvar-server.service @ONLY)
  set_property(GLOBAL PROPERTY QUELVAR_UNIT_BUILD_DIR ${QUELVAR_UNIT_BUILD_DIR})
endif()
