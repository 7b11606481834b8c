#pragma once
// Edges grouped by shared vertices, over whatever gives the two end vertices of an edge and the
// edges round a vertex: each group starts with the first listed edge not grouped yet and grows
// depth first through the vertices, origin before destination, each vertex's edges in fan order.
// Edges from 0 to edgeNB - 1 are grouped, others left out; marks holds at least edgeNB entries, all
// clear, and they are clear again when the call returns.

#include <vector>

namespace NOMD {

template <class Ends, class Around>
void GroupEdgesBySharedVerts(const std::vector<unsigned>& edges, std::size_t edgeNB, std::vector<char>& marks,
                             Ends ends, Around around, std::vector<std::vector<unsigned>>& groups) {
    const std::size_t ne = edgeNB;
    struct SClear {
        const std::vector<unsigned>& edges;
        std::vector<char>& marks;
        std::size_t ne;
        ~SClear() {
            for (const unsigned e : edges)
                if (e < ne)
                    marks[e] = 0;
        }
    } clear{edges, marks, ne};
    for (const unsigned e : edges)
        if (e < ne)
            marks[e] = 1;
    std::vector<unsigned> stack;
    for (const unsigned start : edges) {
        if (start >= ne || !marks[start])
            continue;
        marks[start] = 0;
        stack.push_back(start);
        std::vector<unsigned>& group = groups.emplace_back();
        while (!stack.empty()) {
            const unsigned e = stack.back();
            stack.pop_back();
            group.push_back(e);
            for (const unsigned v : ends(e))
                around(v, [&](unsigned sub) {
                    if (sub < ne && sub != e && marks[sub]) {
                        marks[sub] = 0;
                        stack.push_back(sub);
                    }
                });
        }
    }
}

} // namespace NOMD
