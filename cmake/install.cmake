# What `cmake --install` puts in place and what cpack packs: the commands,
# a man page for each, made at build time from its --help and --version and
# the detailed rules in man/<command>.h2m, and bash completions.
# CPack's settings are in cmake/package.cmake, which other generators extend.
include(GNUInstallDirs)

set(polysnap_commands polysnap scenedump polyscene polyview shapetool)
set(polysnap_installed)
foreach(command ${polysnap_commands})
  if(TARGET ${command})
    list(APPEND polysnap_installed ${command})
  endif()
endforeach()
install(TARGETS ${polysnap_installed} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The one-line summary help2man puts in each page's NAME section.
set(polysnap_summary_polysnap "draw a car shape into a TGA picture")
set(polysnap_summary_scenedump "list what a race scene holds")
set(polysnap_summary_polyscene "draw pictures and videos of a race replay")
set(polysnap_summary_polyview "watch a race replay in a window")
set(polysnap_summary_shapetool "look inside shape archives and move shapes to and from 3D tools")

find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_pages)
  foreach(command ${polysnap_installed})
    set(page ${PROJECT_BINARY_DIR}/man/${command}.1)
    set(rules ${PROJECT_SOURCE_DIR}/man/${command}.h2m)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section 1 --name ${polysnap_summary_${command}}
              --include ${rules} --output ${page} $<TARGET_FILE:${command}>
      DEPENDS ${command} ${rules} VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "man pages not built: needs help2man")
endif()

# One completion script serves every command; bash-completion finds it by
# the command's name.
foreach(command ${polysnap_installed})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/polysnap.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
endforeach()

include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
