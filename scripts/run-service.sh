#!/usr/bin/env bash
# Installs every dependency, starts the local Firebird server, builds what
# running needs (the program, its tools and the cloud stand-in: no test or
# benchmark, which scripts/test.sh and scripts/bench.sh build), and runs the
# service in the foreground from its own folder (scripts/run-folder.sh: run/
# in the repository, with its settings store run/registry.json), saying where
# its log is and how to follow it. Ctrl-C (SIGINT) or SIGTERM stops it.
#
# When the operator has configured nothing there (no service database, no INI
# file, no database registered in the settings store), it prepares a
# demonstration, and says so: a cloud stand-in on 127.0.0.1 (the project's
# fake cloud service, stopped with the service), a small sample ERP database,
# and one plan backing it up to the stand-in, due within the next two minutes
# and every 5 minutes after, each archive sent in one request, with the e-mail
# notices off. Each later run of a
# demonstration folder starts the stand-in again and moves the plan's times
# to start within two minutes. A folder the operator configured is run as it
# stands: no setting of theirs is replaced.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/start-firebird.sh
BUILD_TARGETS="ServicoVandoroTidevault tidevault-setup tidevault-configura servidor_nuvem_falso_main" \
  scripts/build.sh
# shellcheck source=scripts/firebird-login.sh
. scripts/firebird-login.sh
# shellcheck source=scripts/run-folder.sh
. scripts/run-folder.sh
pasta=$PASTA_EXECUCAO
export TIDEVAULT_REGISTRY_FILE="${TIDEVAULT_REGISTRY_FILE:-$pasta/registry.json}"

install -d "$pasta"
scripts/setup-settings.sh
install -m 0755 build/ServicoVandoroTidevault "$pasta/ServicoVandoroTidevault"
install -d -m 0750 "$pasta/log"
# The server reads and writes the service database and the work files itself.
install -d -m 2770 -g firebird "$pasta/Banco" "$pasta/TMP"

demonstracao="$pasta/demonstracao"
banco_registrado() {
  python3 - "$TIDEVAULT_REGISTRY_FILE" <<'PY'
import json, sys
try:
    store = json.load(open(sys.argv[1]))
except (OSError, ValueError):
    sys.exit(1)
for key, values in store.items():
    if key.lower() == "software\\qvx zavevezodev\\vandoro tide vault":
        if any(name.lower() == "caminhobd" and value for name, value in values.items()):
            sys.exit(0)
sys.exit(1)
PY
}
configurado() {
  [ -e "$pasta/Banco/VandoroBackup.FB" ] || [ -e "$pasta/VandoroTidevault.ini" ] || banco_registrado
}

nuvem_pid=""
if [ -d "$demonstracao" ] || ! configurado; then
  if [ -d "$demonstracao" ]; then
    echo "run-service: demonstration folder found in $pasta: starting its cloud stand-in again"
  else
    echo "run-service: no configuration found in $pasta: preparing a demonstration set-up"
  fi
  install -d -m 2770 -g firebird "$demonstracao"
  install -d -m 0700 "$demonstracao/nuvem"
  # The stand-in accepts the OAuth client of the settings and one account,
  # made up for this run; secrets go through the environment.
  mapfile -t cliente < <(python3 - "$TIDEVAULT_REGISTRY_FILE" <<'PY'
import json, sys
store = json.load(open(sys.argv[1]))
for key, values in store.items():
    if key.lower().endswith("\\vandoro tide vault\\definicoes"):
        named = {name.lower(): value for name, value in values.items()}
        print(named["clienteoauthqvxcloud"]); print(named["segredooauthqvxcloud"])
PY
)
  senha_nuvem=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  cnpj=11222333000181
  saida_nuvem="$demonstracao/nuvem.saida"
  NUVEM_FALSA_SEGREDO="${cliente[1]}" NUVEM_FALSA_CONTAS="demonstracao:$senha_nuvem" \
    build/tests/servidor_nuvem_falso_main --pasta "$demonstracao/nuvem" --cliente "${cliente[0]}" \
    --empresa "$cnpj:1024" >"$saida_nuvem" 2>&1 &
  nuvem_pid=$!
  url=""
  for _ in $(seq 1 100); do
    url=$(sed -n 's/^URL //p' "$saida_nuvem")
    [ -n "$url" ] && break
    kill -0 "$nuvem_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$url" ]; then
    echo "run-service: the cloud stand-in did not start:" >&2
    cat "$saida_nuvem" >&2
    exit 1
  fi
  TIDEVAULT_SENHA_NUVEM="$senha_nuvem" build/tidevault-configura --programa "$pasta" \
    --erp "$demonstracao/ERP_DEMONSTRACAO.FDB" --cria-erp-exemplo 2000 --nuvem "$url" --cnpj "$cnpj" \
    --empresa "Empresa de Demonstração" --usuario-nuvem demonstracao --a-cada 5 --sem-email --envio-unico
  echo "run-service: demonstration ready: the cloud stand-in listens on $url; the plan backs up"
  echo "run-service:   $demonstracao/ERP_DEMONSTRACAO.FDB within two minutes and every 5 minutes after."
  echo "run-service: once the log shows \"Processo de backup concluído com sucesso.\", prove the copy with"
  echo "run-service:   scripts/verify-demo-backup.sh"
fi

echo "run-service: starting $pasta/ServicoVandoroTidevault"
"$pasta/ServicoVandoroTidevault" &
servico_pid=$!
trap 'kill -TERM "$servico_pid" 2>/dev/null || true' INT TERM
# The service writes its log, one file a day, into log/ beside itself: the
# day's file is named once the service has written its first line.
log=""
for _ in $(seq 1 300); do
  log=$(ls -t "$pasta"/log/LogServicoVandoroTidevault*.txt 2>/dev/null | head -n 1 || true)
  [ -n "$log" ] && break
  kill -0 "$servico_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$log" ]; then
  echo "run-service: the service runs (pid $servico_pid); its log is $log"
  echo "run-service: follow it with:  tail -f $log"
  echo "run-service: (a new file each day, LogServicoVandoroTidevault<yyyymmdd>.txt); Ctrl-C stops the service"
else
  echo "run-service: the service wrote no log in $pasta/log/ yet; Ctrl-C stops it"
fi
codigo=0
while :; do
  wait "$servico_pid" && codigo=0 || codigo=$?
  kill -0 "$servico_pid" 2>/dev/null || break
done
echo "run-service: the service ended with exit code $codigo"
if [ -n "$nuvem_pid" ]; then
  kill -TERM "$nuvem_pid" 2>/dev/null || true
  wait "$nuvem_pid" 2>/dev/null || true
fi
exit "$codigo"
