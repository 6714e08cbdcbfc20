#!/usr/bin/env bash
# The desktop module holds no copy of the executable's libraries (so none of their statics: the
# log queue, the current services, the transport), and every symbol of ours that it leaves to
# the executable is exported there.
#   module-globals.sh EXECUTABLE MODULE
set -euo pipefail
exe=${1:?the executable}
module=${2:?the module}
# A function or variable of ours that the executable defines as its own (not a template's or an
# inline's copy) comes with the object file that holds it: in the module too, it is a copy.
# (Stripped files, as packaged, have no such table: only the check after this one reads them.)
own=$(nm --defined-only "$exe" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ && $3 ~ /4vuro/ {print $3}' | sort -u)
copied=$(comm -12 <(echo "$own") <(nm --defined-only "$module" 2>/dev/null | awk '$3 ~ /4vuro/ {print $3}' | sort -u))
if [ -n "$copied" ]; then
  echo "the module has its own copy of $(wc -l <<<"$copied") symbols of the executable, such as:" >&2
  head -n 20 <<<"$copied" | c++filt >&2
  exit 1
fi
missing=$(comm -23 <(nm -D --undefined-only "$module" | awk '$2 ~ /4vuro/ {print $2}' | sort -u) \
  <(nm -D --defined-only "$exe" | awk '$3 ~ /4vuro/ {print $3}' | sort -u))
if [ -n "$missing" ]; then
  echo "the module needs what the executable does not export:" >&2
  c++filt <<<"$missing" >&2
  exit 1
fi
