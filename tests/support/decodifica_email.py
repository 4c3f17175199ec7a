#!/usr/bin/python3
"""Decodes one e-mail message for the tests with Python's own e-mail parser.

    decodifica_email.py FILE

Prints one JSON object: the decoded subject, From and To, the body's content
type, charset and transfer encoding, the body decoded by its charset, whether
every header line is plain ASCII (as RFC 5322 requires; other text must be
encoded words) and the defects the parser found.
"""
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as arquivo:
    dados = arquivo.read()

mensagem = email.message_from_bytes(dados, policy=email.policy.default)
cabecalho = dados.split(b"\r\n\r\n", 1)[0]
corpo = mensagem.get_body(preferencelist=("html", "plain")) or mensagem
defeitos = [type(d).__name__ for d in mensagem.defects]
for parte in mensagem.walk():
    defeitos += [type(d).__name__ for d in parte.defects]
for nome in ("Subject", "From", "To"):
    valor = mensagem[nome]
    if valor is not None:
        defeitos += [type(d).__name__ for d in valor.defects]

print(json.dumps({
    "assunto": str(mensagem["Subject"] or ""),
    "de": str(mensagem["From"] or ""),
    "para": [str(endereco.addr_spec) for endereco in (mensagem["To"].addresses if mensagem["To"] else [])],
    "tipo": corpo.get_content_type(),
    "charset": corpo.get_content_charset() or "",
    "transferencia": str(corpo["Content-Transfer-Encoding"] or ""),
    "corpo": corpo.get_content(),
    "cabecalhos_ascii": all(b < 128 for b in cabecalho),
    "data": str(mensagem["Date"] or ""),
    "defeitos": defeitos,
}, ensure_ascii=False))
