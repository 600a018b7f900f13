# Writes share/applications/zovk4.desktop while installing, when the prefix is known
# (cmake --install --prefix P, cpack). Set by the install(CODE) that includes it:
# ZOVK_DESKTOP_TEMPLATE, ZOVK_DESKTOP_WORK (a scratch directory), ZOVK_BINDIR, ZOVK_DATADIR.
set(program "${CMAKE_INSTALL_PREFIX}/${ZOVK_BINDIR}/zovk4")
if(program MATCHES "^[A-Za-z0-9_./+@,:=-]+$")
  set(ZOVK_DESKTOP_EXEC "${program}")
else()
  # A quoted Exec argument: \ " ` $ take a backslash, then the value's own escaping doubles every
  # backslash; a field code is only what % starts, so a % of the path is doubled.
  string(REGEX REPLACE "([\\\"`$])" "\\\\\\1" quoted "${program}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(ZOVK_DESKTOP_EXEC "\"${quoted}\"")
endif()
string(MD5 key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entry "${ZOVK_DESKTOP_WORK}/${key}/zovk4.desktop")
configure_file("${ZOVK_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZOVK_DATADIR}/applications" TYPE FILE FILES "${entry}")
