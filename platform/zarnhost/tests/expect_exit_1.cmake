# Runs the host with one option and its value; passes its output on and fails unless it exits with 1.
execute_process(COMMAND ${HOST} --plugins ${PLUGINS} ${OPTION} ${VALUE}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}${err}")
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit code ${rc}, not 1")
endif()
