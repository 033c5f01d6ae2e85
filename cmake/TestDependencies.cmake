# What the tests need from the machine, each named by the Debian package that
# brings it (the list of tools/test-packages, which `make test` installs).
# Every missing one is named at once, before anything is compiled.
set(ROVANA_MISSING_PACKAGES "")

macro(rovana_need package found)
  if(NOT ${found})
    list(APPEND ROVANA_MISSING_PACKAGES ${package})
  endif()
endmacro()

# A command that succeeds when the thing is there (a Python module, a Perl
# module). A name is imported from each Python module: an empty folder of the
# module's name would import as a namespace package.
function(rovana_need_command package)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    set(ROVANA_MISSING_PACKAGES ${ROVANA_MISSING_PACKAGES} ${package} PARENT_SCOPE)
  endif()
endfunction()

function(rovana_need_program package program)
  find_program(ROVANA_FOUND_${program} ${program})
  if(NOT ROVANA_FOUND_${program})
    set(ROVANA_MISSING_PACKAGES ${ROVANA_MISSING_PACKAGES} ${package} PARENT_SCOPE)
  endif()
endfunction()

find_package(GTest QUIET)
rovana_need(libgtest-dev GTest_FOUND)
find_package(nlohmann_json 3 QUIET)
rovana_need(nlohmann-json3-dev nlohmann_json_FOUND)
if(ROVANA_BENCH)
  find_package(benchmark QUIET)
  rovana_need(libbenchmark-dev benchmark_FOUND)
endif()
rovana_need_command(python3-pyte /usr/bin/python3 -c "from pyte import Screen")
rovana_need_command(python3-dbfread /usr/bin/python3 -c "from dbfread import DBF")
rovana_need_command(python3-dbf /usr/bin/python3 -c "from dbf import Table")
rovana_need_command(libdbd-xbase-perl perl -MXBase -e 1)
rovana_need_program(gdal-bin ogrinfo)
rovana_need_program(tmux tmux)

if(ROVANA_MISSING_PACKAGES)
  list(REMOVE_DUPLICATES ROVANA_MISSING_PACKAGES)
  list(JOIN ROVANA_MISSING_PACKAGES " " missing)
  message(FATAL_ERROR
    "The tests need Debian packages that are not installed: ${missing}\n"
    "  apt-get install ${missing}\n"
    "(`make test` installs them by itself; `make run` needs none of them, and "
    "-DROVANA_TESTS=OFF builds the program alone.)")
endif()
