struct Pair (a, b); p = Pair 1 2; p.b = p; print p
d = Dictionary(); d[#k] = d; print d
