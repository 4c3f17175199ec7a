#include "service/bo/VeredictoSaida.h"

namespace tv {

namespace {

bool Contem(const std::string& pTexto, const char* pPalavra) { return pTexto.find(pPalavra) != std::string::npos; }

}  // namespace

TVeredictoSaida VeredictoSaida(const std::string& pTexto, TTipoProcesso pTipo) {
    TVeredictoSaida veredicto;
    const bool erro = Contem(pTexto, "error");
    const bool abertura = erro && Contem(pTexto, "open");
    switch (pTipo) {
        case TTipoProcesso::tpVerificacao:
        case TTipoProcesso::tpBackup:
            veredicto.BancoCorrompido = erro && Contem(pTexto, "corrupt");
            veredicto.BancoIndisponivel = abertura;
            break;
        case TTipoProcesso::tpRestore:
            veredicto.BackupIndisponivel = abertura;
            break;
        case TTipoProcesso::tpNull:
            break;
    }
    return veredicto;
}

}  // namespace tv
