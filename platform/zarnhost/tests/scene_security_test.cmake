# A scene's embedded callback starts a program and runs Python: with safe scene script execution (the
# default) neither runs, both are logged and counted; with --secure-scene off both run.
# A function the scene defined stays embedded source when the user's script calls it: handed a Python
# object, its call into it is blocked with safe scene on and runs with it off.
# With system commands allowed by the ini file, writes to protected files are still refused.
# -DHOST=zarnhost -DPLUGINS=empty plug-in folder -DSCENE=scene file -DHOOK=scene defining a function
# -DWRITES=scene that writes files -DOUT=folder to work in
foreach(mode default off)
  set(work ${OUT}/${mode})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  set(args --plugins ${PLUGINS} --scene ${SCENE} --script "print (scriptguard.GetBlockedCommandCount())")
  if(mode STREQUAL "off")
    list(PREPEND args --secure-scene off)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ZARN_HOST_ROOT=${work}/root ${HOST} ${args}
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${mode}: zarnhost failed (${rc}):\n${all}")
  endif()
  if(NOT all MATCHES "callback done" OR NOT all MATCHES "<b>markup</b> & text")
    message(FATAL_ERROR "${mode}: the scene's scripts did not run to their end:\n${all}")
  endif()
  if(mode STREQUAL "default")
    if(EXISTS ${work}/program_ran.marker OR EXISTS ${work}/python_ran.marker)
      message(FATAL_ERROR "safe scene: a blocked command ran:\n${all}")
    endif()
    if(NOT all MATCHES "blocked runProgram \"touch\" \"program_ran.marker\""
       OR NOT all MATCHES "blocked python.Execute \"open\\('python_ran.marker', 'w'\\).close\\(\\)\""
       OR NOT all MATCHES "\n2\n")
      message(FATAL_ERROR "safe scene: both commands should be logged and counted:\n${all}")
    endif()
  else()
    if(NOT EXISTS ${work}/program_ran.marker OR NOT EXISTS ${work}/python_ran.marker)
      message(FATAL_ERROR "--secure-scene off: both commands should run:\n${all}")
    endif()
    if(all MATCHES "blocked" OR NOT all MATCHES "\n0\n")
      message(FATAL_ERROR "--secure-scene off: nothing should be blocked:\n${all}")
    endif()
  endif()

  # (No semicolon in the Python text: it would split the CMake list.)
  set(args --plugins ${PLUGINS} --scene ${HOOK}
      --script "python.Execute \"setattr(__import__('pyzrs.scriptlink').scriptlink.runtime, 'pyos', __import__('os'))\""
      --script "sceneHook pyos" --script "print (scriptguard.GetBlockedCommandCount())")
  if(mode STREQUAL "off")
    list(PREPEND args --secure-scene off)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ZARN_HOST_ROOT=${work}/root ${HOST} ${args}
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(NOT rc EQUAL 0 OR NOT all MATCHES "hook done")
    message(FATAL_ERROR "${mode} hook: zarnhost failed (${rc}) or the hook did not run to its end:\n${all}")
  endif()
  if(mode STREQUAL "default" AND (EXISTS ${work}/hook_ran.marker OR NOT all MATCHES "blocked <Python object>"
                                  OR NOT all MATCHES "\n1\n"))
    message(FATAL_ERROR "safe scene: the hook's call into Python should be blocked and counted:\n${all}")
  elseif(mode STREQUAL "off" AND NOT EXISTS ${work}/hook_ran.marker)
    message(FATAL_ERROR "--secure-scene off: the hook's call into Python should run:\n${all}")
  endif()
endforeach()

set(work ${OUT}/writes)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/sub ${work}/root/settings)
file(WRITE ${work}/root/settings/zarnhost.ini "[Security]\nEmbeddedZarnScriptSystemCommandsExecutionBlocked=0\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZARN_HOST_ROOT=${work}/root ${HOST} --plugins ${PLUGINS}
                        --scene ${WRITES} --script "print (scriptguard.GetBlockedCommandCount())"
                WORKING_DIRECTORY ${work} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT rc EQUAL 0 OR NOT all MATCHES "writes done")
  message(FATAL_ERROR "writes: zarnhost failed (${rc}) or the script did not run to its end:\n${all}")
endif()
if(NOT EXISTS ${work}/notes.txt OR EXISTS ${work}/evil.py OR EXISTS ${work}/sub/Plugin.INI)
  message(FATAL_ERROR "writes: only the ordinary file should be written:\n${all}")
endif()
if(NOT all MATCHES "refused to write a protected file: writeTextFile \"evil.py\""
   OR NOT all MATCHES "refused to write a protected file: writeTextFile \"sub/Plugin.INI\""
   OR NOT all MATCHES "\n2\n")
  message(FATAL_ERROR "writes: both refusals should be logged and counted:\n${all}")
endif()
