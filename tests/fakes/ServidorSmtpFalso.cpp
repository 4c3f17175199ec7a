/*
 * Runs an SMTP server as a Python child process and reads back what that process records. The
 * constructor builds the command line, starts the child and waits until it prints its port, or
 * throws. After that the temporary folder is the only channel: the readers parse the files found
 * there afresh on each call and keep nothing in the object.
 */
#include "fakes/ServidorSmtpFalso.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/ProcessoFilho.h"
#include "support/CertificadoTeste.h"

namespace tv::teste {

namespace {

// The system's Python, where the Debian package puts aiosmtpd (a python3
// found first in PATH may be another installation without it).
const char* const Python = "/usr/bin/python3";

}  // namespace

ServidorSmtpFalso::ServidorSmtpFalso(TSeguranca pSeguranca, const std::string& pUsuario, const std::string& pSenha,
                                     std::vector<std::string> pRecusados)
    : vTls(pSeguranca != TSeguranca::Nenhuma) {
    TComando comando;
    comando.Argumentos = {Python, std::string(TIDEVAULT_SOURCE_DIR) + "/tests/fakes/servidor_smtp_falso.py",
                          "--pasta", vPasta.Caminho()};
    // Both TLS modes need the certificate files in place before the child starts; only the
    // implicit mode adds the extra flag below, so StartTls is the certificate without that flag.
    if (vTls) {
        GeraCertificadoAutoassinado(vPasta / "certificado.pem", vPasta / "chave.pem");
        comando.Argumentos.insert(comando.Argumentos.end(),
                                  {"--certificado", vPasta / "certificado.pem", "--chave", vPasta / "chave.pem"});
    }
    if (pSeguranca == TSeguranca::TlsImplicito) comando.Argumentos.push_back("--tls-implicito");
    for (const auto& recusado : pRecusados) comando.Argumentos.insert(comando.Argumentos.end(), {"--recusa", recusado});
    comando.Ambiente = {{"SMTP_FALSO_USUARIO", pUsuario}, {"SMTP_FALSO_SENHA", pSenha}};

    std::string erro;
    vProcesso = TProcessoFilho::Inicia(comando, TProcessoFilho::TSaida::Capturada, &erro);
    if (!vProcesso) throw std::runtime_error("fake SMTP server: " + erro);
    // Its first line names its port; anything before it is an error text.
    std::string saida;
    char bloco[4096];
    // While "PORTA " is absent the inner find gives npos, and a search from npos also gives npos,
    // so earlier lines of output do not end the wait. The 200 rounds of 100 ms bound it, and a
    // negative read ends it early.
    for (int espera = 0; espera < 200 && saida.find('\n', saida.find("PORTA ")) == std::string::npos; ++espera) {
        const long lidos = vProcesso->LeSaida(bloco, sizeof bloco, std::chrono::milliseconds(100));
        if (lidos < 0) break;
        saida.append(bloco, static_cast<size_t>(lidos));
    }
    const auto porta = saida.find("PORTA ");
    if (porta == std::string::npos || saida.find('\n', porta) == std::string::npos)
        throw std::runtime_error("fake SMTP server did not start: " + saida);
    // Skips the 6 characters of "PORTA "; from "PORTA 2525\n" stoi reads 2525 and stops at the
    // line end.
    vPorta = std::stoi(saida.substr(porta + 6));
}

// Defaulted here because the header only forward-declares TProcessoFilho, and unique_ptr needs the
// full type to delete it. Members go in reverse order, so the process object is destroyed before
// the folder.
ServidorSmtpFalso::~ServidorSmtpFalso() = default;

std::string ServidorSmtpFalso::ArquivoCA() const {
    return vTls ? vPasta / "certificado.pem" : std::string();
}

std::vector<MensagemSmtpRecebida> ServidorSmtpFalso::Mensagens() const {
    std::vector<MensagemSmtpRecebida> mensagens;
    // Messages are numbered from 001 without gaps: the first missing .json ends the list.
    for (int n = 1;; ++n) {
        char nome[16];
        std::snprintf(nome, sizeof nome, "%03d", n);
        std::ifstream envelope(vPasta / (std::string(nome) + ".json"));
        if (!envelope) break;
        const auto dados = nlohmann::json::parse(envelope);
        MensagemSmtpRecebida mensagem;
        mensagem.Remetente = dados.at("remetente").get<std::string>();
        mensagem.Destinatarios = dados.at("destinatarios").get<std::vector<std::string>>();
        mensagem.Tls = dados.at("tls").get<bool>();
        mensagem.Usuario = dados.at("usuario").get<std::string>();
        mensagem.Conteudo = LeArquivo(vPasta / (std::string(nome) + ".eml"));
        mensagens.push_back(std::move(mensagem));
    }
    return mensagens;
}

std::vector<AutenticacaoSmtp> ServidorSmtpFalso::Autenticacoes() const {
    std::vector<AutenticacaoSmtp> tentativas;
    std::ifstream arquivo(vPasta / "autenticacoes.jsonl");
    // Before any login attempt the file may not exist; getline then fails at once and the list is
    // empty.
    for (std::string linha; std::getline(arquivo, linha);) {
        const auto dados = nlohmann::json::parse(linha);
        tentativas.push_back({dados.at("usuario").get<std::string>(), dados.at("tls").get<bool>(),
                              dados.at("aceita").get<bool>()});
    }
    return tentativas;
}

}  // namespace tv::teste
