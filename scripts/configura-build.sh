#!/usr/bin/env bash
# Sourced by the build and test scripts: configure_build FOLDER [cmake args...]
# configures the build folder FOLDER. A new folder gets the Ninja generator
# when ninja is installed (scripts/install-deps.sh installs it): it keeps every
# core busy across targets, where make waits for each library to be archived
# before it compiles the sources that use it. A folder configured before
# keeps the generator it has (CMake cannot change it in place).
configure_build() {
    local pasta=$1
    shift
    local gerador=()
    if [ ! -f "$pasta/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
        gerador=(-G Ninja)
    fi
    cmake -S . -B "$pasta" "${gerador[@]}" "$@"
}
