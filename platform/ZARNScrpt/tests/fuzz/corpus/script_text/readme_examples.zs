exportFile "/out/a.glb" #noPrompt selectedOnly:true
a = #(1, "two", [1, 2, 3]); a[2] = a[1] * 2 + 1; print a
fn twice v &out = (out = v * 2; out); twice 4 &r; print r
d = Dictionary(); d[#key] = 5; print (classOf d)
