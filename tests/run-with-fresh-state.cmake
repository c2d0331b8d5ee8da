# Runs a test program with its state folder emptied first: readings logs of
# earlier runs would pile up there, and a run could meet another's logs.
# cmake -DSTATE=<folder> -DPROGRAM=<test program> -P run-with-fresh-state.cmake
file(REMOVE_RECURSE "${STATE}")
file(MAKE_DIRECTORY "${STATE}")
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
