"""Lists the streams of a compiled QPM file through olefile, an independent reader: one line per
stream, path TAB stored size TAB inflated size (-1 for the streams stored as they are)."""
import sys
import zlib

import olefile

sys.stdout.reconfigure(encoding="utf-8")
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for entry in ole.listdir(streams=True, storages=False):
    data = ole.openstream(entry).read()
    path = "/".join(entry)
    plain = entry[0] == "_images" or path in (".sizes", ".compress")
    print(f"{path}\t{len(data)}\t{-1 if plain else len(zlib.decompress(data))}")
ole.close()
