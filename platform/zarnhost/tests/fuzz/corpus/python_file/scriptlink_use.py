# -*- coding: utf-8 -*-
import pyzrs.scriptlink as s
def twice(v):
    return [x * 2 for x in v if x] or None
s.runtime.answer = twice((1, 2, 3))
class Box:
    """A box."""
    size: float = 1.5
    async def grow(self, by=2, *, at=None, **rest):
        async with lock:
            yield f"{self.size!r:>{by}}"
try:
    lambda a, /, b: a @ b
except (ValueError, TypeError) as e:
    raise RuntimeError("no") from e
finally:
    del Box
