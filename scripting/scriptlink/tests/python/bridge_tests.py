"""Runs one of the bridge's Python-side test modules inside zarnhost, over the bridge test scene:

    zarnhost --scene bridge_scene.json --script 'python.Execute "...; bridge_tests.main(\"test_wrappers\")"'

It prints unittest's report and a closing line "NAME: N passed, N failed".
"""

import importlib
import sys
import unittest

from pyzrs.scriptlink import runtime


def script(text):
    """The value of ZarnScript text run at top level."""
    return runtime.execute(text)


def main(name):
    module = importlib.import_module(name)
    suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    print("%s: %d passed, %d failed" % (name, result.testsRun - failed - len(result.skipped), failed))
    sys.stdout.flush()
