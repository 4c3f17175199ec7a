/*
 * Runs a callback when the day kept in the INI file differs from the given one, then stores that
 * day through the same TIniFile.
 */
#include "service/host/RelatorioDiario.h"

#include <cmath>
#include <exception>

#include "foundation/LogArquivo.h"
#include "platform/IniArquivo.h"

namespace tv {

namespace {

const OrigemLog Origem = OrigemLog::Classe("TVandoroTidevaultService");

// The whole part of a TDateTime counts days, so 45000.25 and 45000.75 are the same day.
bool MesmoDia(TDateTime pA, TDateTime pB) { return std::floor(pA) == std::floor(pB); }

}  // namespace

bool ReportaPlanosUmaVezAoDia(const std::string& pArquivoIni, TDateTime pHoje, const std::function<void()>& pReporta,
                              const TSinalParada* pParada) {
    TIniFile ini(pArquivoIni);
    try {
        const std::string texto = ini.ReadString(SecaoIniSistema, ChaveDataVerificacaoAtivo, "01/01/1999");
        TDateTime dia = 0;
        if (TryStrToDate(texto, dia) && MesmoDia(dia, pHoje)) return false;
    } catch (const std::exception& E) {
        LogArquivo().Erro(Origem, "Não foi possível ler o arquivo INI '" + std::string(ArquivoIniServico) +
                                      "'. Motivo: " + E.what());
        // Skipping the report here keeps an unreadable file from causing one at every backup tick.
        return false;
    }
    try {
        pReporta();
    } catch (const std::exception& E) {
        LogArquivo().Erro(Origem, std::string("Erro ao tentar atualizar o webservice quanto aos Backups Ativos.\r") +
                                      "Motivo: " + E.what());
    } catch (...) {
        LogArquivo().Erro(Origem, "Erro ao tentar atualizar o webservice quanto aos Backups Ativos.\rMotivo: falha "
                                  "desconhecida.");
    }
    // A report cut short by the stop returns without raising, so only this signal, checked before
    // the write, keeps its day from being marked as done.
    if (pParada && pParada->Parado()) return true;
    try {
        ini.WriteString(SecaoIniSistema, ChaveDataVerificacaoAtivo, FormatDateTime("dd/mm/yyyy", pHoje));
    } catch (const std::exception& E) {
        // After a failed write the old day stays in the file, so the next call reports again.
        LogArquivo().Erro(Origem, "Não foi possível gravar o arquivo INI '" + std::string(ArquivoIniServico) +
                                      "'. Motivo: " + E.what());
    }
    return true;
}

}  // namespace tv
