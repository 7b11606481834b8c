"""Qt 6 for Python: QtCore, QtGui and QtWidgets over the process's Qt libraries."""

import shiboken6  # noqa: F401  (the runtime comes first)

__version__ = "6.4.2"
__all__ = ["QtCore", "QtGui", "QtWidgets"]
