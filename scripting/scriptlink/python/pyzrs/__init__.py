"""The host's Python bridge to ZarnScript.

pyzrs.scriptlink (imported inside the host only) reaches ZarnScript's globals through
``pyzrs.scriptlink.runtime``. The classes here pass arguments by reference to ZarnScript functions:
a function with a by-reference parameter (``fn f &out = ...``) given ``ZarnScriptByReference(value)``
works on a cell holding the value, and the call then answers a tuple of its result and the new value
of each such argument, in argument order; ``ZarnScriptReference(wrapper)`` hands over the very
variable a wrapped value stands for, and ``ZarnScriptReference(a_list)`` has the list refilled with
the new items after the call.

The context managers run their block in one of ZarnScript's evaluation contexts, on the calling
thread, and leave it at the end of the block::

    with pyzrs.attime(10):               # script reads and sets the scene at frame 10
        print(runtime.getNodeByName("Box").pos)
    with pyzrs.atlevel("/Crates/Box"):   # $name looks below that node (a path, or a node's name)
        ...
    with pyzrs.undoon("Move the box"):   # the block's changes become one undo step of that label
        ...
    with pyzrs.undooff():                # the block's changes are not recorded for undo
        ...

An exception leaving an ``undoon`` block abandons its record: what the block changed is put back.
"""


class ZarnScriptByReference:
    """A value handed to ZarnScript by reference; ``value`` holds what the callee left in it."""

    def __init__(self, value=None):
        self._byrefObject = value

    @property
    def value(self):
        return self._byrefObject

    @value.setter
    def value(self, new_value):
        self._byrefObject = new_value

    def __repr__(self):
        return "ZarnScriptByReference(%r)" % (self._byrefObject,)


class ZarnScriptReference:
    """A reference to the ZarnScript variable (or value) that ``referenced`` wraps."""

    def __init__(self, referenced):
        self._referencedObject = referenced

    @property
    def referenced(self):
        return self._referencedObject

    def __repr__(self):
        return "ZarnScriptReference(%r)" % (self._referencedObject,)


class _Context:
    """A block run in one ZarnScript context; the context is entered when the block starts."""

    _kind = None

    def __init__(self, *arguments):
        self._arguments = arguments
        self._expression = None

    def __enter__(self):
        from pyzrs import scriptlink

        expression = getattr(scriptlink, "__ContextExpr")(self._kind)
        try:
            expression(*self._arguments)
        except BaseException:
            del expression  # leaves at once what it entered before it failed
            raise
        self._expression = expression
        return self

    def __exit__(self, exc_type, exc, traceback):
        expression, self._expression = self._expression, None
        if expression is not None and exc_type is not None:
            expression.exception_handle()
        del expression  # leaving the context
        return False


class attime(_Context):
    """``with attime(frame):`` script in the block works at that frame (a number, fractions allowed)."""

    _kind = "attime"

    def __init__(self, frame):
        super().__init__(frame)


class atlevel(_Context):
    """``with atlevel(path):`` ``$name`` in the block looks below the node of a path ("/a/b") or name."""

    _kind = "atlevel"

    def __init__(self, path):
        super().__init__(path)


class undoon(_Context):
    """``with undoon(label):`` the block's changes become one undo step named ``label``."""

    _kind = "undoon"

    def __init__(self, label):
        super().__init__(label)


class undooff(_Context):
    """``with undooff():`` the block's changes are not recorded for undo."""

    _kind = "undooff"

    def __init__(self):
        super().__init__()


__all__ = ["ZarnScriptByReference", "ZarnScriptReference", "attime", "atlevel", "undoon", "undooff"]
