"""Lists a compound file through olefile, an independent reader: one line per element,
path TAB kind TAB size TAB crc32. Structural defects that olefile notices are errors."""
import sys
import zlib

import olefile

ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for entry in ole.listdir(streams=True, storages=True):
    path = "/".join(entry)
    if ole.get_type(entry) == olefile.STGTY_STORAGE:
        print(f"{path}\tstorage\t0\t0")
    else:
        data = ole.openstream(entry).read()
        print(f"{path}\tstream\t{len(data)}\t{zlib.crc32(data) if data else 0}")
ole.close()
