fn fact n = (if n; n * 2)
x = @"verbatim \ text"; y = "esc\n\t\"q\""
z = #name; w = $Box; v = $'a b'
s = 1 as string
-- a comment
(((((1)))))
