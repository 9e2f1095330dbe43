# Runs at install time: writes the desktop entry for the prefix being
# installed to, so that a menu click starts the installed program in the
# installed data folder, which holds the demo RESOURCE.RES. The prefix is
# known only now: `cmake --install --prefix P` chooses it after the build.
#
# Set by the install rule: VH_DESKTOP_TEMPLATE, VH_BINDIR, VH_DATADIR.

# A folder below the prefix, unless it was given as an absolute path.
function(vh_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# A path as a desktop entry's string value: backslashes doubled. Line breaks
# and tabs cannot be part of a value.
function(vh_desktop_string out text)
  if(text MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot name \"${text}\": it holds a line break or a tab")
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A path as the one word of a desktop entry's Exec line: `%` doubled (it
# starts field codes), and quoted when it holds a space or a character the
# launcher treats specially, with `"`, `` ` ``, `$` and `\` escaped inside
# the quotes; then escaped once more as a string value.
function(vh_desktop_exec_word out path)
  string(REPLACE "%" "%%" word "${path}")
  if(word MATCHES "[ \"'\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" word "${word}")
    string(REPLACE "\"" "\\\"" word "${word}")
    string(REPLACE "`" "\\`" word "${word}")
    string(REPLACE "$" "\\$" word "${word}")
    set(word "\"${word}\"")
  endif()
  vh_desktop_string(word "${word}")
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

vh_installed_path(bindir "${VH_BINDIR}")
vh_installed_path(datadir "${VH_DATADIR}")
vh_desktop_exec_word(VH_DESKTOP_EXEC "${bindir}/varnholt3-mvp")
vh_desktop_string(VH_DESKTOP_PATH "${datadir}/varnholt3-mvp")

# Written straight into the destination, as install(FILES) would put it there
# (under DESTDIR when it is set), and listed with the installed files, which
# name it without DESTDIR.
set(entry "${datadir}/applications/varnholt3-mvp.desktop")
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
configure_file("${VH_DESKTOP_TEMPLATE}" "$ENV{DESTDIR}${entry}" @ONLY)
file(CHMOD "$ENV{DESTDIR}${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
