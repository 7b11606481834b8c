"""The bindings runtime: wrappers of C++ objects and what Python code asks of them."""

from shiboken6.Shiboken import Object, delete, getCppPointer, isValid, ownedByPython  # noqa: F401

__version__ = "6.4.2"
