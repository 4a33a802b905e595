# Checks engine/ForbiddenCalls.h with the compiler of the build: each group of
# names is refused, each VORIZ_ALLOW_<GROUP> lets its group through, and the
# standard headers still compile after it.
#   cmake -DCXX=<compiler> -DROOT=<repository root> -P ForbiddenCallsCheck.cmake
set(snippet ${ROOT}/tests/data/forbidden/Uses.cpp)
set(base ${CXX} -std=c++20 -fsyntax-only -include ${ROOT}/engine/ForbiddenCalls.h ${snippet})

function(expect label outcome)
  execute_process(COMMAND ${base} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(outcome STREQUAL "refused")
    if(status EQUAL 0 OR NOT out MATCHES "poison")
      message(SEND_ERROR "${label}: compiled, or failed for another reason than a poisoned name:\n${out}")
    endif()
  elseif(NOT status EQUAL 0)
    message(SEND_ERROR "${label}: does not compile:\n${out}")
  endif()
endfunction()

expect("standard headers and allowed calls" "compiles" -DUSE_NONE)
set(everything "")
foreach(group ALLOCATION FILES PROCESS LOCALE NUMBER_TEXT RANDOM)
  expect("${group}" "refused" -DUSE_${group})
  list(APPEND everything -DUSE_${group} -DVORIZ_ALLOW_${group})
endforeach()
expect("every group allowed" "compiles" ${everything})
