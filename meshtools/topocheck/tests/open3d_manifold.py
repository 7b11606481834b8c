"""Prints, for each OFF file given, whether Open3D finds its triangle mesh edge- and vertex-manifold."""
import sys

import open3d as o3d

for path in sys.argv[1:]:
    mesh = o3d.io.read_triangle_mesh(path)
    edge = mesh.is_edge_manifold(allow_boundary_edges=True)
    vertex = mesh.is_vertex_manifold()
    print(f"{path} triangles={len(mesh.triangles)} edge={int(edge)} vertex={int(vertex)}")
