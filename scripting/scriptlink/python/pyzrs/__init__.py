"""The host's Python bridge to ZarnScript.

pyzrs.scriptlink (imported inside the host only) reaches ZarnScript's globals through
``pyzrs.scriptlink.runtime``. The classes here pass arguments by reference to ZarnScript functions:
a function with a by-reference parameter (``fn f &out = ...``) given ``ZarnScriptByReference(value)``
works on a cell holding the value, which the caller reads back from ``.value`` after the call;
``ZarnScriptReference(wrapper)`` hands over the very variable a wrapped value stands for.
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


__all__ = ["ZarnScriptByReference", "ZarnScriptReference"]
