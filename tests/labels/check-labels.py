#!/usr/bin/python3
# Every test of the build carries exactly one of the known labels, so `ctest -L unit` and the
# other selections miss none. Usage: check-labels.py CTEST BUILD_DIR LABEL...
import json
import subprocess
import sys

ctest, build, known = sys.argv[1], sys.argv[2], set(sys.argv[3:])
listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                         check=True, capture_output=True, text=True).stdout
wrong = []
for test in json.loads(listing)["tests"]:
    labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
    if len(set(labels) & known) != 1:
        wrong.append(f"{test['name']}: {', '.join(labels) or 'no label'}")
if wrong:
    print(f"tests without exactly one label of {', '.join(sorted(known))}:")
    print("\n".join(wrong))
    sys.exit(1)
