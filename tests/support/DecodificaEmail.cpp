/*
 * Saves the message to a temporary file, runs a Python script on it and turns the JSON the script
 * prints into an EmailDecodificado.
 */
#include "support/DecodificaEmail.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/ProcessoFilho.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {

EmailDecodificado DecodificaEmail(const std::string& pConteudo) {
    // Lives until the function returns, so the file is there for as long as the script may read
    // it.
    PastaTemporaria pasta;
    EscreveArquivo(pasta / "mensagem.eml", pConteudo);
    TComando comando;
    comando.Argumentos = {"/usr/bin/python3", std::string(TIDEVAULT_SOURCE_DIR) + "/tests/support/decodifica_email.py",
                          pasta / "mensagem.eml"};
    std::string erro;
    auto processo = TProcessoFilho::Inicia(comando, TProcessoFilho::TSaida::Capturada, &erro);
    if (!processo) throw std::runtime_error("e-mail decoder: " + erro);
    std::string saida;
    char bloco[4096];
    for (int esperas = 0;;) {
        const long lidos = processo->LeSaida(bloco, sizeof bloco, std::chrono::milliseconds(1000));
        if (lidos < 0) break;
        // Each empty read stands for up to a second of silence, and the 30th raises. The count is
        // not reset when data arrives, so it limits the total silence, not one pause.
        if (lidos == 0 && ++esperas == 30) throw std::runtime_error("e-mail decoder gave no answer");
        saida.append(bloco, static_cast<size_t>(lidos));
    }
    // Checked before parsing, so a failed script is reported with its own output and not as a JSON
    // error.
    if (!processo->Recolhe().Sucesso()) throw std::runtime_error("e-mail decoder failed: " + saida);
    const auto json = nlohmann::json::parse(saida);
    EmailDecodificado email;
    // at() throws when a key is missing, so these names must match the ones the script prints.
    email.Assunto = json.at("assunto");
    email.De = json.at("de");
    email.Para = json.at("para").get<std::vector<std::string>>();
    email.Tipo = json.at("tipo");
    email.Charset = json.at("charset");
    email.Transferencia = json.at("transferencia");
    email.Corpo = json.at("corpo");
    email.CabecalhosAscii = json.at("cabecalhos_ascii");
    email.Data = json.at("data");
    email.Defeitos = json.at("defeitos").get<std::vector<std::string>>();
    return email;
}

}  // namespace tv::teste
