// TBackupBO's next run of a plan: its next weekly and next monthly entry,
// each moved past holidays when asked.
#include <optional>
#include <set>

#include "data/bo/FeriadoBO.h"
#include "foundation/Helper.h"
#include "service/bo/BackupBO.h"

namespace tv {

namespace {

constexpr double DiasPorSemana = 7;

using TEntradaAgenda = std::unique_ptr<TAgendamento>;

// Holiday look-ups of one computation; none at all when holidays are not
// checked.
class TFeriados {
public:
    TFeriados(TSQLConnection* pConexao, bool pVerifica) : vFeriadoBO(pConexao), vVerifica(pVerifica) {}
    bool EhFeriado(TDateTime pData) { return vVerifica && vFeriadoBO.VerificaFeriado(pData); }
    // pData moved a week at a time until it is no holiday. Ends: FERIADOS
    // holds a finite number of days.
    TDateTime AdiaPorSemanas(TDateTime pData) {
        while (EhFeriado(pData)) pData += DiasPorSemana;
        return pData;
    }

private:
    TFeriadoBO vFeriadoBO;
    bool vVerifica;
};

}  // namespace

TDateTime TBackupBO::RetornaDataProximoBackup(const TPlanoBackup* pBackup, bool pVerificaFeriado, TDateTime pAgora) {
    if (!pBackup) return 0;
    const int32_t id = pBackup->ID;
    const std::string planoId = std::to_string(id);
    TFeriados feriados(vConexao, pVerificaFeriado);

    TEntradaAgenda semanal = vAgendamentoDAO->RetornaProxAgendamentoDiario(id, pAgora);
    TEntradaAgenda mensal = vAgendamentoDAO->RetornaProxAgendamentoMensal(id, pAgora);
    auto primeiraSemanal = [&] {
        return vAgendamentoDAO->Retorna(" ID_BACKUP = " + planoId + " AND TIPO = 0 " + " ORDER BY DIA, HORARIO ");
    };
    auto primeiraMensal = [&] {
        return vAgendamentoDAO->Retorna(" ID_BACKUP = " + planoId + " AND TIPO = 1 " +
                                        " ORDER BY MES, DIA, HORARIO ");
    };

    std::optional<TDateTime> dataSemanal, dataMensal;
    if (semanal || mensal) {
        // Weekly entries only on today's weekday at an earlier time give no
        // "next" entry, yet they run again next week: take the first one
        // rather than let a later monthly entry pass for the next run.
        if (!semanal) semanal = primeiraSemanal();

        if (semanal) {
            TDateTime data = semanal->DataAPartirDe(pAgora);
            if (feriados.EhFeriado(data)) {
                // Entries already met: the search after a holiday may come
                // round to one of them without reaching the first again, so
                // it stops there.
                std::set<int32_t> vistas{semanal->ID};
                int32_t dia = semanal->Dia;
                for (;;) {
                    TEntradaAgenda proxima = vAgendamentoDAO->RetornaProxAgendamentoDiarioFeriado(id, dia);
                    // No other entry, or back at one already met: the first
                    // entry, moved past its holidays, still competes with
                    // the monthly date (a monthly run before it comes first).
                    if (!proxima || !vistas.insert(proxima->ID).second) {
                        data = feriados.AdiaPorSemanas(data);
                        break;
                    }
                    const TDateTime dataProxima = proxima->DataAPartirDe(pAgora);
                    dia = proxima->Dia;
                    if (!feriados.EhFeriado(dataProxima)) {
                        data = dataProxima;
                        break;
                    }
                }
            }
            dataSemanal = data;
        }

        if (mensal) {
            TDateTime data = mensal->DataAPartirDe(pAgora);
            bool descartada = false;
            if (feriados.EhFeriado(data)) {
                std::set<int32_t> vistas{mensal->ID};
                int32_t mes = mensal->Mes, dia = mensal->Dia;
                for (;;) {
                    TEntradaAgenda proxima = vAgendamentoDAO->RetornaProxAgendamentoMensalFeriado(id, mes, dia);
                    if (!proxima) {
                        descartada = true;
                        break;
                    }
                    if (!vistas.insert(proxima->ID).second) {
                        // Back at an entry already met: the first one's date
                        // a week later, as it stands.
                        data += DiasPorSemana;
                        break;
                    }
                    const TDateTime dataProxima = proxima->DataAPartirDe(pAgora);
                    mes = proxima->Mes;
                    dia = proxima->Dia;
                    if (!feriados.EhFeriado(dataProxima)) {
                        data = dataProxima;
                        break;
                    }
                }
            }
            if (!descartada) dataMensal = data;
        }

        if (dataSemanal) return dataMensal && *dataMensal < *dataSemanal ? *dataMensal : *dataSemanal;
        if (dataMensal) return *dataMensal;
    }

    // No next entry was found: the plan's first entries, as they fall.
    semanal = primeiraSemanal();
    mensal = primeiraMensal();
    if (semanal) {
        const TDateTime data = semanal->DataAPartirDe(pAgora);
        if (mensal) {
            const TDateTime dataM = mensal->DataAPartirDe(pAgora);
            if (dataM < data) return dataM;
        }
        return data;
    }
    if (mensal) {
        TDateTime data = mensal->DataAPartirDe(pAgora);
        while (feriados.EhFeriado(data)) AdicionaMesesMantendoDia(data, 1);
        return data;
    }
    return 0;
}

}  // namespace tv
