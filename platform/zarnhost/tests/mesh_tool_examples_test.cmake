# The mesh tools' example scenes, run with the command lines the README gives: each export is done and
# valid glTF, and each tool says what it did. Run with -DHOST=... -DPLUGINS=... -DEXAMPLES=... -DOUT=...
# -DVALIDATE=... (the glTF validator script).

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{ZARN_HOST_ROOT} ${OUT}/host)

function(run_example scene script output pattern)
  execute_process(COMMAND ${HOST} --plugins ${PLUGINS} --scene ${EXAMPLES}/${scene} --script "${script}"
                          --export ${OUT}/${output}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(out "${out}${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${scene}: zarnhost failed (${code}):\n${out}")
  endif()
  foreach(expected "export to ${OUT}/${output}: done" "${pattern}")
    if(NOT out MATCHES "${expected}")
      message(FATAL_ERROR "${scene}: expected ${expected} in:\n${out}")
    endif()
  endforeach()
  execute_process(COMMAND node ${VALIDATE} ${OUT}/${output} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${scene}: the glTF validator refused the export:\n${out}${err}")
  endif()
endfunction()

run_example(nonmanifold.json "repairNonManifold $Cubes; repairNonManifold $Hourglass" repaired.glb
  "Cubes: 0 non-manifold vertices, 2 non-manifold edges, IsTopologyAltered true\nHourglass: 1 non-manifold vertices, 0 non-manifold edges, IsTopologyAltered true")
run_example(conform.json "$Plane.modifiers[#Conform].appendTarget $Ball" conformed.glb "")
run_example(voxels.json "vdb = OpenVDBInterface; vdb.PrepareVolume &a voxelSize:0.05; vdb.PrepareVolume &b voxelSize:0.05; vdb.MeshToVolume (meshOf $Box) a voxelSize:0.05; vdb.MeshToVolume (meshOf $Ball) b voxelSize:0.05; vdb.VolumeBoolean a b #union; vdb.VolumeToMesh a &m; setMesh $Out m"
  union.glb "")
# The cube's front bottom left corner: (-10, -10, 0) turned 10 degrees about z, at (5, 0, 0).
run_example(pivot.json "runAction 0x34024111 0; viewportMouse #move 193 173; viewportMouse #press 193 173; viewportMouse #release 193 173; runAction 0x34024111 7; print $Cube.pos"
  pivot.glb "\\[-3\\.111[0-9]*,-11\\.584[0-9]*,0\\.0\\]")
