struct Pair (a, b = 2); p = Pair 1; p.b = p.a + 1
at time 10 (1 + 2)
execute "y = 2; y * 3"
b = #{1, 3..5}; c = 5L + 1.5d0 - 0x34024111
x = not (1 < 2) or 3 >= 4 and true
