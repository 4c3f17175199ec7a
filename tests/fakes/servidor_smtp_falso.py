#!/usr/bin/python3
"""A fake SMTP server for the tests, on aiosmtpd.

Listens on 127.0.0.1 at a free port and prints "PORTA <n>" on its standard
output once it accepts connections; from then on it writes nothing there
(its diagnostics go to servidor.log in the folder). Serves until killed.

    servidor_smtp_falso.py --pasta DIR [--certificado PEM --chave PEM]
                           [--tls-implicito] [--recusa ADDRESS]...

With a certificate the server offers STARTTLS and requires it before any
other command; with --tls-implicito it speaks TLS from the first byte
instead. Without a certificate it is plain SMTP. AUTH is always required
before MAIL, and is offered only once TLS is up (plain SMTP: at once). The
account is SMTP_FALSO_USUARIO / SMTP_FALSO_SENHA from the environment.
Recipients given with --recusa are refused with 550.

Each message accepted is written to the folder as NNN.eml (the data as
received) and then NNN.json (envelope: remetente, destinatarios, tls,
usuario); each AUTH attempt is appended to autenticacoes.jsonl (usuario,
tls, aceita).
"""
import argparse
import asyncio
import json
import logging
import os
import socket
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def escreve_json(caminho, dados):
    temporario = caminho + ".tmp"
    with open(temporario, "w", encoding="utf-8") as arquivo:
        json.dump(dados, arquivo, ensure_ascii=False)
    os.rename(temporario, caminho)


class Registro:
    def __init__(self, pasta, recusados, implicito):
        self.pasta = pasta
        self.recusados = set(recusados)
        self.implicito = implicito
        self.mensagens = 0

    def em_tls(self, servidor):
        return self.implicito or servidor._tls_protocol is not None

    def autentica(self, servidor, sessao, envelope, mecanismo, dados):
        aceita = False
        usuario = ""
        if isinstance(dados, LoginPassword):
            usuario = dados.login.decode("utf-8", "replace")
            aceita = (usuario == os.environ.get("SMTP_FALSO_USUARIO", "")
                      and dados.password.decode("utf-8", "replace") == os.environ.get("SMTP_FALSO_SENHA", ""))
        with open(os.path.join(self.pasta, "autenticacoes.jsonl"), "a", encoding="utf-8") as arquivo:
            arquivo.write(json.dumps({"usuario": usuario, "tls": self.em_tls(servidor), "aceita": aceita}) + "\n")
        return AuthResult(success=aceita, handled=False, auth_data=dados)

    async def handle_RCPT(self, servidor, sessao, envelope, endereco, opcoes):
        if endereco in self.recusados:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(endereco)
        return "250 OK"

    async def handle_DATA(self, servidor, sessao, envelope):
        self.mensagens += 1
        base = os.path.join(self.pasta, "%03d" % self.mensagens)
        with open(base + ".eml", "wb") as arquivo:
            arquivo.write(envelope.original_content)
        usuario = sessao.login_data.decode("utf-8", "replace") if sessao.login_data else ""
        escreve_json(base + ".json", {"remetente": envelope.mail_from, "destinatarios": envelope.rcpt_tos,
                                      "tls": self.em_tls(servidor), "usuario": usuario})
        return "250 OK"


async def serve(argumentos):
    laco = asyncio.get_running_loop()
    contexto = None
    if argumentos.certificado:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(argumentos.certificado, argumentos.chave)
    implicito = argumentos.tls_implicito and contexto is not None
    registro = Registro(argumentos.pasta, argumentos.recusa, implicito)

    def protocolo():
        return SMTP(registro, hostname="smtp-falso",
                    tls_context=None if implicito else contexto,
                    require_starttls=contexto is not None and not implicito,
                    auth_required=True,
                    auth_require_tls=contexto is not None and not implicito,
                    authenticator=registro.autentica,
                    loop=laco)

    escuta = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    escuta.bind(("127.0.0.1", 0))
    servidor = await laco.create_server(protocolo, sock=escuta, ssl=contexto if implicito else None)
    print("PORTA %d" % escuta.getsockname()[1], flush=True)
    # Nothing more on the standard output, which nobody reads from now on.
    diagnostico = os.open(os.path.join(argumentos.pasta, "servidor.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND)
    os.dup2(diagnostico, 1)
    os.dup2(diagnostico, 2)
    await servidor.serve_forever()


def main():
    analisador = argparse.ArgumentParser()
    analisador.add_argument("--pasta", required=True)
    analisador.add_argument("--certificado")
    analisador.add_argument("--chave")
    analisador.add_argument("--tls-implicito", action="store_true")
    analisador.add_argument("--recusa", action="append", default=[])
    argumentos = analisador.parse_args()
    warnings.simplefilter("ignore")
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    asyncio.run(serve(argumentos))


if __name__ == "__main__":
    main()
