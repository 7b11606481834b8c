# The mesh validator through the host: repairNonManifold over the nodes of a scene, then an export that
# the glTF validator checks, and the function's errors. Run with -DHOST=... -DPLUGINS=... -DSCENE=...
# -DOUT=... -DVALIDATE=... (the glTF validator script).

function(run_host result output)
  execute_process(COMMAND ${HOST} --plugins ${PLUGINS} --scene ${SCENE} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected ${pattern} in:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{ZARN_HOST_ROOT} ${OUT}/host)

# Each node repaired, then repaired again: the second run finds nothing.
run_host(code out
  --script "repairNonManifold $BowTie" --script "repairNonManifold $Fin"
  --script "repairNonManifold $Sheet physical:1"
  --script "repairNonManifold $BowTie" --script "repairNonManifold $Fin"
  --script "repairNonManifold $Sheet physical:1"
  --export ${OUT}/repaired.glb)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "zarnhost failed (${code}):\n${out}")
endif()
expect("${out}" "BowTie: 1 non-manifold vertices, 0 non-manifold edges, IsTopologyAltered true\n.*Fin: 0 non-manifold vertices, 1 non-manifold edges, IsTopologyAltered true\n.*Sheet map channel 1: 0 non-manifold vertices, 4 non-manifold edges, IsTopologyAltered true\n.*BowTie: 0 non-manifold vertices, 0 non-manifold edges, IsTopologyAltered false\n.*Fin: 0 non-manifold vertices, 0 non-manifold edges, IsTopologyAltered false\n.*Sheet map channel 1: 0 non-manifold vertices, 0 non-manifold edges, IsTopologyAltered false")
expect("${out}" "export to ${OUT}/repaired.glb: done")
execute_process(COMMAND node ${VALIDATE} ${OUT}/repaired.glb RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the glTF validator refused the export:\n${out}${err}")
endif()

# Errors leave the scene as it was: the script stops, the host says why.
foreach(call_and_error
    "repairNonManifold $Post|node \"Post\" shows no polygon mesh"
    "repairNonManifold $Nobody|wants a node, got undefined"
    "repairNonManifold $Fin physical:3|node \"Fin\" has no map channel 3"
    "repairNonManifold $Fin physical:#one|physical: takes a map channel number, got #one"
    "repairNonManifold $Fin $Sheet|Argument count error: repairNonManifold wanted 1")
  string(REPLACE "|" ";" parts "${call_and_error}")
  list(GET parts 0 call)
  list(GET parts 1 error)
  run_host(code out --script "${call}")
  if(code EQUAL 0)
    message(FATAL_ERROR "${call} succeeded:\n${out}")
  endif()
  expect("${out}" "${error}")
endforeach()
