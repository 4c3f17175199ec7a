// TBackupBO's next run of a plan: its next weekly and next monthly entry,
// each moved past holidays when asked.
#include <optional>
#include <set>

#include "data/bo/FeriadoBO.h"
#include "data/model/EscolhaAgendamento.h"
#include "foundation/Helper.h"
#include "service/bo/BackupBO.h"

namespace tv {

namespace {

constexpr double DiasPorSemana = 7;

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
    TFeriados feriados(vConexao, pVerificaFeriado);

    // Each kind read once: an entry whose HORARIO is not a time is left out
    // (with its one Erro line) and the rules choose among the others.
    const TAgendamentosLidos semanais = vAgendamentoDAO->RetornaAgendamentosDoPlano(id, TTipoAgendamentoBkp::taDiario);
    const TAgendamentosLidos mensais = vAgendamentoDAO->RetornaAgendamentosDoPlano(id, TTipoAgendamentoBkp::taMensal);

    const TAgendamento* semanal = ProximaDiaria(semanais, pAgora);
    const TAgendamento* mensal = ProximaMensalNoAno(mensais, pAgora);
    // Monthly entries that all lie earlier in the year run again next year:
    // the first of them, moved a month at a time past holidays.
    const auto mensalDoAnoSeguinte = [&](const TAgendamento& pPrimeira) {
        TDateTime data = pPrimeira.DataAPartirDe(pAgora);
        while (feriados.EhFeriado(data)) AdicionaMesesMantendoDia(data, 1);
        return data;
    };

    std::optional<TDateTime> dataSemanal, dataMensal;
    if (semanal || mensal) {
        // Weekly entries only on today's weekday at an earlier time give no
        // "next" entry, yet they run again next week: take the first one
        // rather than let a later monthly entry pass for the next run.
        if (!semanal) semanal = PrimeiraDiaria(semanais);
        // Nor may a weekly date pass for the next run when a monthly one of
        // next year comes first (on 30 December, 1 January before Monday).
        if (!mensal)
            if (const TAgendamento* primeira = PrimeiraMensal(mensais)) dataMensal = mensalDoAnoSeguinte(*primeira);

        if (semanal) {
            TDateTime data = semanal->DataAPartirDe(pAgora);
            if (feriados.EhFeriado(data)) {
                // Entries already met: the search after a holiday may come
                // round to one of them without reaching the first again, so
                // it stops there.
                std::set<int32_t> vistas{semanal->ID};
                int32_t dia = semanal->Dia;
                for (;;) {
                    const TAgendamento* proxima = DiariaAposFeriado(semanais, dia);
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
                    const TAgendamento* proxima = MensalAposFeriado(mensais, mes, dia);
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
    semanal = PrimeiraDiaria(semanais);
    mensal = PrimeiraMensal(mensais);
    if (semanal) {
        const TDateTime data = semanal->DataAPartirDe(pAgora);
        if (mensal) {
            const TDateTime dataM = mensal->DataAPartirDe(pAgora);
            if (dataM < data) return dataM;
        }
        return data;
    }
    if (mensal) return mensalDoAnoSeguinte(*mensal);
    return 0;
}

}  // namespace tv
