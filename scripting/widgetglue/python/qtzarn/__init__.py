"""Qt for Python helpers of the host.

``qtzarn.widgetglue.ZarnSDK`` makes the host's menus and menu bars by GUID (``CreateCuiMenu``,
``CreateCuiMenuBar``) and gives its icons by name (``LoadZarnMultiResIcon``) as PySide6 objects.
"""
