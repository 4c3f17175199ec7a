#!/usr/bin/env bash
# Proves the demonstration's latest backup (scripts/run-service.sh): takes
# the newest archive the cloud stand-in holds, decrypts it with the
# installation's archive key (ChaveArquivoBackup of the settings store),
# unzips it, restores the .FBK with gbak -c into a scratch database through
# the local server, and counts the rows of the sample table CLIENTES there and
# in the demonstration's ERP database. Exits 0 when the counts are equal.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/firebird-login.sh
. scripts/firebird-login.sh
# shellcheck source=scripts/run-folder.sh
. scripts/run-folder.sh
pasta=$PASTA_EXECUCAO
registro="${TIDEVAULT_REGISTRY_FILE:-$pasta/registry.json}"
demonstracao="$pasta/demonstracao"

arquivo=$(ls -t "$demonstracao"/nuvem/*/*.qvx 2>/dev/null | head -n 1 || true)
if [ -z "$arquivo" ]; then
  echo "verify-demo-backup: the cloud stand-in holds no archive yet (see $pasta/log/)" >&2
  exit 1
fi
chave=$(python3 - "$registro" <<'PY'
import json, sys
store = json.load(open(sys.argv[1]))
for key, values in store.items():
    if key.lower().endswith("\\vandoro tide vault\\definicoes"):
        for name, value in values.items():
            if name.lower() == "chavearquivobackup":
                print(value)
PY
)
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
chgrp firebird "$trabalho" && chmod 2770 "$trabalho"

# AES-128 blocks; the final block holds the length of its data in its 16th byte.
openssl enc -d -aes-128-ecb -nopad -K "$chave" -in "$arquivo" -out "$trabalho/backup.zip"
tamanho=$(stat -c %s "$trabalho/backup.zip")
resto=$(tail -c 1 "$trabalho/backup.zip" | od -An -tu1 | tr -d ' ')
truncate -s $((tamanho - 16 + resto)) "$trabalho/backup.zip"
unzip -q "$trabalho/backup.zip" -d "$trabalho"
fbk=$(ls "$trabalho"/*.FBK)
ISC_USER="$TIDEVAULT_FB_USER" ISC_PASSWORD="$TIDEVAULT_FB_PASSWORD" \
  gbak -c "$fbk" "localhost:$trabalho/RESTAURADO.FDB"

conta() {
  echo "SET HEADING OFF; SELECT COUNT(*) FROM CLIENTES;" |
    ISC_USER="$TIDEVAULT_FB_USER" ISC_PASSWORD="$TIDEVAULT_FB_PASSWORD" isql-fb -q "localhost:$1" | tr -d ' \n'
}
restaurado=$(conta "$trabalho/RESTAURADO.FDB")
origem=$(conta "$demonstracao/ERP_DEMONSTRACAO.FDB")
echo "verify-demo-backup: $(basename "$arquivo"): restored CLIENTES rows $restaurado, ERP database $origem"
[ "$restaurado" = "$origem" ]
