/*
 * Limits a failure log to one an hour through a time kept in the INI file: one function only reads
 * it and answers, the other writes it, so the caller must use both.
 */
#include "service/host/LogFalhaAtualizacao.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "foundation/LogArquivo.h"
#include "platform/IniArquivo.h"
#include "service/host/RelatorioDiario.h"

namespace tv {

namespace {

const OrigemLog OrigemFalhaAtualizacao = OrigemLog::Classe("TVandoroTidevaultService");

constexpr int64_t UmaHoraEmMilissegundos = 3600000;

void ErroIni(const std::string& pAcao, const std::exception& pErro) {
    LogArquivo().Erro(OrigemFalhaAtualizacao, "Não foi possível " + pAcao + " o arquivo INI '" + std::string(ArquivoIniServico) +
                                  "'. Motivo: " + pErro.what());
}

}  // namespace

bool LogFalhaAtualizacaoPermitido(const std::string& pArquivoIni, TDateTime pAgora) {
    try {
        const std::string texto = TIniFile(pArquivoIni).ReadString(SecaoIniSistema, ChaveLogFalhaAtualizacao, "");
        TDateTime ultimo = 0;
        // A missing or unparseable time counts as never logged.
        if (!TryStrToDateTime(texto, ultimo)) return true;
        // The absolute difference copes with a clock set back: with 15:00 stored and 13:30 now, 90
        // minutes pass the test, where a signed difference would silence the log until 16:00.
        return std::llabs(DateTimeToMilliseconds(pAgora) - DateTimeToMilliseconds(ultimo)) >= UmaHoraEmMilissegundos;
    } catch (const std::exception& E) {
        ErroIni("ler", E);
        return true;
    }
}

void AnotaLogFalhaAtualizacao(const std::string& pArquivoIni, TDateTime pAgora) {
    try {
        TIniFile(pArquivoIni).WriteString(SecaoIniSistema, ChaveLogFalhaAtualizacao,
                                          FormatDateTime("dd/mm/yyyy hh:nn:ss", pAgora));
    } catch (const std::exception& E) {
        ErroIni("gravar", E);
    }
}

}  // namespace tv
