#!/usr/bin/python3
"""Reads back what Windows shows of cadencer.exe and listedit.exe (Properties,
Details): the version resource, against the project's version and LICENSE,
and the application manifest.
    version_resource_test.py BUILD_DIR SOURCE_DIR VERSION"""
import re
import sys

import pefile

build, source, version = sys.argv[1:4]
with open(f"{source}/LICENSE", encoding="utf-8") as licence:
    copyright_line = next(line.strip() for line in licence if line.startswith("Copyright "))
failures = []
description_starts = {"cadencer": "Cadencer: ", "listedit": "listedit: "}


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: {got!r}, not {wanted!r}")


for program in ("cadencer", "listedit"):
    pe = pefile.PE(f"{build}/{program}.exe")
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
    expect(f"{program} FileVersion", strings.get("FileVersion"), version)
    expect(f"{program} ProductVersion", strings.get("ProductVersion"), version)
    expect(f"{program} ProductName", strings.get("ProductName"), "Cadencer")
    expect(f"{program} OriginalFilename", strings.get("OriginalFilename"), f"{program}.exe")
    expect(f"{program} LegalCopyright", strings.get("LegalCopyright"), copyright_line)
    if not strings.get("FileDescription", "").startswith(description_starts[program]):
        failures.append(f"{program} FileDescription: {strings.get('FileDescription')!r}")
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16]
    expect(f"{program} fixed file version", ".".join(map(str, numbers)), version)

    manifests = [entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries if entry.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]]
    expect(f"{program} manifests", len(manifests), 1)
    if manifests:
        data = manifests[0].directory.entries[0].directory.entries[0].data.struct
        text = pe.get_data(data.OffsetToData, data.Size).decode("utf-8")
        for wanted in ('level="asInvoker"', "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", ">true</longPathAware>"):
            if wanted not in text:
                failures.append(f"{program} manifest lacks {wanted}")
        if not re.search(r'version="' + re.escape(version) + r'\.0"', text):
            failures.append(f"{program} manifest's version is not {version}.0")

for failure in failures:
    print(f"version_resource_test: {failure}", file=sys.stderr)
if not failures:
    print(f"version_resource_test: both programs say version {version}")
sys.exit(1 if failures else 0)
