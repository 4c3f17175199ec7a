#!/bin/sh
# Compiler launcher of the header self-containment checks (the
# tidevault_<layer>_cabecalhos targets): runs the compile command it is given
# with -fsyntax-only, so the header is parsed and type-checked but no code is
# generated, and then leaves an empty file where the command names its object,
# so the build tool sees the step done and runs it again only when the header
# or one it includes changes (the compiler still writes the dependency file).
# A header that does not compile alone fails the build as before.
set -e
"$@" -fsyntax-only
objeto=""
anterior=""
for argumento in "$@"; do
    if [ "$anterior" = "-o" ]; then objeto=$argumento; fi
    anterior=$argumento
done
if [ -n "$objeto" ]; then : > "$objeto"; fi
