#!/usr/bin/env python3
"""Writes a clear-text metafile of about SIZE_MB megabytes (default 60) for
throughput runs: one picture of long polylines with real VDC, some polygons,
circles and text. Usage: make_big_text_cgm.py OUT.cgm [SIZE_MB]"""
import random
import sys

out = sys.argv[1]
target = int(float(sys.argv[2]) if len(sys.argv) > 2 else 60) * 1000 * 1000
rnd = random.Random(7)
with open(out, "w") as f:
    f.write("BEGMF 'throughput';\nMFVERSION 1;\nVDCTYPE real;\n")
    f.write("BEGMFDEFAULTS;\n  LINEWIDTHMODE abs;\n  COLRMODE indexed;\nENDMFDEFAULTS;\n")
    f.write("BEGPIC 'big';\n  VDCEXT (0.0,0.0) (10000.0,10000.0);\n  COLRTABLE 1 255 0 0 0 128 0 0 0 255;\nBEGPICBODY;\n")
    written = 0
    n = 0
    while written < target:
        n += 1
        parts = []
        kind = n % 10
        if kind < 7:
            pts = " ".join("(%.4f,%.4f)" % (rnd.uniform(0, 10000), rnd.uniform(0, 10000)) for _ in range(40))
            parts.append("  LINECOLR %d;\n  LINE %s;\n" % (n % 4, pts))
        elif kind < 9:
            pts = " ".join("%.2f %.2f" % (rnd.uniform(0, 10000), rnd.uniform(0, 10000)) for _ in range(12))
            parts.append("  INTSTYLE solid; FILLCOLR 2;\n  POLYGON %s;\n" % pts)
        else:
            parts.append("  CIRCLE (%.3f,%.3f) %.3f;\n  TEXT (%.1f,%.1f) final 'label %d';\n"
                         % (rnd.uniform(0, 10000), rnd.uniform(0, 10000), rnd.uniform(1, 100), 5.0, 7.0, n))
        s = "".join(parts)
        f.write(s)
        written += len(s)
    f.write("ENDPIC;\nENDMF;\n")
