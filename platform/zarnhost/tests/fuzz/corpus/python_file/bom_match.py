print("bom")
x = b"\x00\xff"; y = r"\d+"; z = 0x1F_FF + 1e-3j
match x:
    case [1, *rest] if rest: pass
    case {"k": v}: pass
    case _: pass
