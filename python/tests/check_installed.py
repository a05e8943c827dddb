"""Imports kelrmashaders from an installed prefix (given as argv[1]) and
checks that it is the installed copy, loading the installed library."""

import os
import sys

prefix = os.path.realpath(sys.argv[1])
import kelrmashaders  # noqa: E402

where = os.path.realpath(kelrmashaders.__file__)
assert where.startswith(prefix + os.sep), f"imported {where}, not from {prefix}"
assert kelrmashaders.norvane_zorb_internal_kelrma_shaders() == 1
with open("/proc/self/maps") as maps:
    libs = {os.path.realpath(line.split()[-1]) for line in maps if "libKELRmaShaders" in line}
assert libs and all(p.startswith(prefix + os.sep) for p in libs), libs
stub = os.path.join(os.path.dirname(where), "__init__.pyi")
assert os.path.exists(stub) and os.path.exists(os.path.join(os.path.dirname(where), "py.typed"))
print("kelrmashaders", kelrmashaders.__version__, "from", where)
