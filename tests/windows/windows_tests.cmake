# The Windows build's tests, run under Wine (CMAKE_CROSSCOMPILING_EMULATOR)
# in one prefix in the build tree with one wineserver for the whole run.
# What Windows has no counterpart of (FIFOs, POSIX modes and links, signals,
# resource limits, glibc's heap counters) is not built here.
set(wine_prefix ${PROJECT_BINARY_DIR}/wine)
set(wine_environment WINEPREFIX=${wine_prefix} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME wine_start COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh start ${wine_prefix})
add_test(NAME wine_stop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh stop ${wine_prefix})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# tga_interop_test checks against ImageMagick, a Linux program.
set(posix_only platform/files_test.cpp platform/output_file_test.cpp image/tga_write_test.cpp image/tga_interop_test.cpp
    driver/job_state_test.cpp
    # PNG is not in the Windows build.
    driver/png_file_test.cpp)
set(windows_programs)
foreach(dir base scene platform raster geometry image track view driver)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  foreach(file ${posix_only})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(dir STREQUAL platform)
    file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*_test.cpp)
    list(APPEND sources ${windows_sources})
  endif()
  add_executable(test_${dir} ${sources})
  target_link_libraries(test_${dir} PRIVATE ps_test_support gtest_main gmock)
  target_compile_definitions(test_${dir} PRIVATE POLYSNAP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             POLYSNAP_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # One process per program: each start under Wine costs a tenth of a
  # second or more, over a thousand cases.
  add_test(NAME whole_test_${dir} COMMAND test_${dir} --gtest_shuffle WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  list(APPEND windows_programs whole_test_${dir})
endforeach()
set_tests_properties(${windows_programs} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}")

add_test(NAME windows_ctrl_c COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/ctrl_c.sh $<TARGET_FILE:test_platform>)
set_tests_properties(windows_ctrl_c PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}" TIMEOUT 60)

# The command-line scripts take a folder of programs: here each is a small
# wrapper that runs the .exe under Wine. The commands print bytes as on
# Linux; the helper tools print text, whose "\r" the wrapper drops.
set(wine_bin ${PROJECT_BINARY_DIR}/wine-bin)
foreach(program driver/polysnap driver/scenedump driver/polyscene driver/shapetool)
  file(CONFIGURE OUTPUT ${wine_bin}/${program} CONTENT "#!/bin/sh\nexec wine ${PROJECT_BINARY_DIR}/${program}.exe \"$@\"\n")
endforeach()
foreach(program tools/tga_info tools/race_gen tools/car_gen)
  file(CONFIGURE OUTPUT ${wine_bin}/${program} CONTENT
       "#!/bin/bash\nset -o pipefail\nwine ${PROJECT_BINARY_DIR}/${program}.exe \"$@\" | tr -d '\\r'\n")
endforeach()
file(GLOB_RECURSE wrappers ${wine_bin}/*)
file(CHMOD ${wrappers} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The scripts that hold on Windows too; the others look at Linux's own
# devices, FIFOs, links, modes, users, file names or paths in messages, or
# at videos.
foreach(script scenedump)
  add_test(NAME cli_${script} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/${script}.sh ${wine_bin}/driver ${PROJECT_SOURCE_DIR})
  set_tests_properties(cli_${script} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}" TIMEOUT 300)
endforeach()
