# Round trip of the rsrc tool, run by CTest:
#   description -> file -> description must give the description back;
#   file -> description -> file must give the same bytes.
# Arguments: -DRSRC=<rsrc program> -DDESCRIPTION=<description in dump form>.

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(base "$ENV{TMPDIR}")
else()
  set(base "/tmp")
endif()
string(RANDOM LENGTH 12 suffix)
set(work "${base}/rsrc-round-trip-${suffix}")
file(MAKE_DIRECTORY "${work}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${errors}")
  endif()
endfunction()

run("${RSRC}" compile "${DESCRIPTION}" "${work}/first.rsr")
run("${RSRC}" dump "${work}/first.rsr" "${work}/first.txt")
run("${RSRC}" compile "${work}/first.txt" "${work}/second.rsr")

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DESCRIPTION}" "${work}/first.txt"
                RESULT_VARIABLE textDiffers)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${work}/first.rsr" "${work}/second.rsr"
                RESULT_VARIABLE bytesDiffer)
file(REMOVE_RECURSE "${work}")
if(textDiffers)
  message(FATAL_ERROR "dump of the compiled description differs from ${DESCRIPTION}")
endif()
if(bytesDiffer)
  message(FATAL_ERROR "compiling the dump gives different bytes")
endif()
