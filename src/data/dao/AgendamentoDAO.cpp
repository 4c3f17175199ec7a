#include "data/dao/AgendamentoDAO.h"

#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// HORARIO as a time; NULL (never due) for an empty text.
const char* const HorarioComoHora = "CAST(NULLIF(TRIM(AGENDAMENTOS.HORARIO), '') AS TIME)";

// HORARIO at or after the hour and minute of the timestamp parameter.
std::string HorarioAPartirDe(const std::string& pParametro) {
    const std::string momento = "CAST(:" + pParametro + " AS TIMESTAMP)";
    const std::string hora = HorarioComoHora;
    return "AND ((EXTRACT(HOUR FROM " + hora + ") >\nEXTRACT(HOUR FROM " + momento + ")) OR\n(EXTRACT(HOUR FROM " +
           hora + ") =\nEXTRACT(HOUR FROM " + momento + ")\nAND EXTRACT(MINUTE FROM " + hora +
           ") >=\nEXTRACT(MINUTE FROM " + momento + ")))";
}

// Seconds and fractions cut off: entries are compared to the minute.
TDateTime NoMinuto(TDateTime pValor) {
    const int64_t ms = DateTimeToMilliseconds(pValor);
    return MillisecondsToDateTime(ms - ((ms % 60000) + 60000) % 60000);
}

// Hour and minute of a date-time as minutes since midnight.
int MinutoDoDia(TDateTime pValor) {
    const TPartesDataHora partes = DecodeDateTime(pValor);
    return partes.Hora * 60 + partes.Minuto;
}

std::string ListaExclusao(const std::vector<int32_t>& pIds) {
    if (pIds.empty()) return {};
    std::string lista;
    for (int32_t id : pIds) lista += (lista.empty() ? "" : ",") + std::to_string(id);
    return "\nAND (ID NOT IN (" + lista + "))";
}

}  // namespace

TAgendamentoDAO::TAgendamentoDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "AGENDAMENTOS",
                   {{"ID"}, {"ID_BACKUP"}, {"TIPO"}, {"MES"}, {"DIA"}, {"HORARIO"}}, true) {}

std::unique_ptr<TAgendamento> TAgendamentoDAO::PrimeiroDe(TSQLQuery& pQry) {
    pQry.Open();
    return pQry.IsEmpty() ? nullptr : PreencheObjeto(pQry);
}

std::unique_ptr<TListaObjetos<TAgendamento>> TAgendamentoDAO::RetornaAgendaDia(TDateTime pDia) {
    const std::string momento = "CAST(:PDATA AS TIMESTAMP)";
    const std::string dataDoMomento = "CAST(" + momento + " AS DATE)";
    const std::string ultimoDiaDoMes = "EXTRACT(DAY FROM DATEADD(-1 DAY TO DATEADD(1 MONTH TO " + dataDoMomento +
                                       " - EXTRACT(DAY FROM " + dataDoMomento + ") + 1)))";
    const std::string selecao =
        "SELECT AGENDAMENTOS.ID, AGENDAMENTOS.HORARIO, BACKUPS.ATIVO, BACKUPS.ID AS PLANO, BACKUPS.DESCRICAO\n"
        "FROM BACKUPS\n"
        "JOIN AGENDAMENTOS ON AGENDAMENTOS.ID_BACKUP = BACKUPS.ID\n";
    // The time of day is compared here, not in SQL: one entry whose HORARIO
    // is not a time would make a cast in the statement fail for every plan.
    TSQLQuery qry(vConexao);
    qry.SetSQL(selecao + "WHERE AGENDAMENTOS.TIPO = 0\n" +
               "AND AGENDAMENTOS.DIA = EXTRACT(WEEKDAY FROM " + momento + ")\n" +
               "UNION\n" + selecao + "WHERE AGENDAMENTOS.TIPO = 1\n" +
               "AND AGENDAMENTOS.MES = EXTRACT(MONTH FROM " + momento + ")-1\n" +
               "AND ((AGENDAMENTOS.DIA = EXTRACT(DAY FROM " + momento + ")-1) OR\n" +
               "((AGENDAMENTOS.DIA > EXTRACT(DAY FROM " + momento + ")-1) AND\n" +
               "(EXTRACT(DAY FROM " + momento + ") =\n" + ultimoDiaDoMes + "\n)))\n" +
               "ORDER BY 2");
    const TDateTime noMinuto = NoMinuto(pDia);
    qry.ParamByName("PDATA").AsDateTime(noMinuto);
    qry.Open();
    std::unique_ptr<TListaObjetos<TAgendamento>> lista;
    for (; !qry.Eof(); qry.Next()) {
        const int32_t id = qry.FieldByName("ID").AsInteger();
        const std::string horario = qry.FieldByName("HORARIO").AsString();
        if (AparaBrancos(horario).empty()) continue;
        TDateTime hora = 0;
        if (!TAgendamento::LeHorario(horario, hora)) {
            LogArquivo().Erro(this, "Horário inválido \"" + horario + "\" no agendamento " + std::to_string(id) +
                                        " do plano " + std::to_string(qry.FieldByName("PLANO").AsInteger()) + " (" +
                                        qry.FieldByName("DESCRICAO").AsString() + "): agendamento ignorado.");
            continue;
        }
        if (MinutoDoDia(hora) < MinutoDoDia(noMinuto)) continue;
        std::unique_ptr<TAgendamento> agendamento = Retorna(" ID = " + std::to_string(id));
        if (!agendamento) continue;
        agendamento->Ativo = qry.FieldByName("ATIVO").AsInteger() == 1;
        if (!lista) lista = std::make_unique<TListaObjetos<TAgendamento>>();
        lista->push_back(std::move(agendamento));
    }
    return lista;
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoDiario(int32_t pIDBackup) {
    return RetornaProxAgendamentoDiario(pIDBackup, Now());
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoDiario(int32_t pIDBackup, TDateTime pAgora) {
    const std::string diaDaSemana = "EXTRACT(WEEKDAY FROM CAST(:AGORA AS TIMESTAMP))";
    const auto selecao = [](const std::string& pPrioridade) {
        return "SELECT '" + pPrioridade +
               "' AS PRIORIDADE, AGENDAMENTOS.ID, AGENDAMENTOS.ID_BACKUP, AGENDAMENTOS.TIPO, AGENDAMENTOS.MES, "
               "AGENDAMENTOS.DIA, AGENDAMENTOS.HORARIO\n"
               "FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 0\n";
    };
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT FIRST 1 * FROM (\n" + selecao("1") + "AND AGENDAMENTOS.DIA = " + diaDaSemana + "\n" +
               HorarioAPartirDe("AGORA") + "\nUNION\n" + selecao("2") + "AND AGENDAMENTOS.DIA > " + diaDaSemana +
               "\nUNION\n" + selecao("3") + "AND AGENDAMENTOS.DIA < " + diaDaSemana + "\n)\nORDER BY 1,6,7");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.ParamByName("AGORA").AsDateTime(NoMinuto(pAgora));
    return PrimeiroDe(qry);
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoMensal(int32_t pIDBackup) {
    return RetornaProxAgendamentoMensal(pIDBackup, Now());
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoMensal(int32_t pIDBackup, TDateTime pAgora) {
    // Each entry's own date decides, not its MES and DIA: an entry for a day
    // the month lacks (29 to 31) or for its last day falls on the month's
    // last day, and once that has passed it lies behind, while in SQL it
    // would still count as later this month and hide the entries after it
    // for a year. An entry whose HORARIO is not a time has no date and is
    // passed over instead of failing the whole query.
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT AGENDAMENTOS.*\n"
               "FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 1\n"
               "ORDER BY AGENDAMENTOS.MES, AGENDAMENTOS.DIA, AGENDAMENTOS.HORARIO");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.Open();
    const int anoAtual = DecodeDateTime(pAgora).Ano;
    std::unique_ptr<TAgendamento> proxima;
    TDateTime dataProxima = 0;
    for (; !qry.Eof(); qry.Next()) {
        std::unique_ptr<TAgendamento> entrada = PreencheObjeto(qry);
        const TDateTime data = entrada->DataAPartirDe(pAgora);
        // Still ahead this year (a date already passed moves to next year).
        if (data == 0 || DecodeDateTime(data).Ano != anoAtual) continue;
        if (!proxima || DateTimeToMilliseconds(data) < DateTimeToMilliseconds(dataProxima)) {
            proxima = std::move(entrada);
            dataProxima = data;
        }
    }
    return proxima;
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoDiarioFeriado(int32_t pIDBackup, int32_t pDia) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT FIRST 1 * FROM(\n"
               "SELECT 1 AS PRIORIDADE, AGENDAMENTOS.*\n"
               "FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 0\n"
               "AND AGENDAMENTOS.DIA > :DIA\n"
               "UNION ALL\n"
               "SELECT 2 AS PRIORIDADE, AGENDAMENTOS.* FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 0\n"
               "AND AGENDAMENTOS.DIA = COALESCE((SELECT MIN(OUTRO.DIA) FROM AGENDAMENTOS OUTRO\n"
               "WHERE OUTRO.ID_BACKUP = :ID_BACKUP AND OUTRO.TIPO = 0 AND OUTRO.DIA <> :DIA), :DIA))\n"
               "ORDER BY PRIORIDADE, DIA, HORARIO");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.ParamByName("DIA").AsInteger(pDia);
    qry.Open();
    if (qry.IsEmpty()) {
        qry.ParamByName("DIA").AsInteger(pDia + 1);
        qry.Open();
    }
    return qry.IsEmpty() ? nullptr : PreencheObjeto(qry);
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoMensalFeriado(int32_t pIDBackup, int32_t pMes,
                                                                                    int32_t pDia) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT FIRST 1 * FROM(\n"
               "SELECT 1 AS PRIORIDADE, AGENDAMENTOS.*\n"
               "FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 1\n"
               "AND ((AGENDAMENTOS.DIA > :DIA AND\n"
               "AGENDAMENTOS.MES >= :MES) OR\n"
               "(AGENDAMENTOS.DIA <= :DIA AND\n"
               "AGENDAMENTOS.MES > :MES))\n"
               "UNION ALL\n"
               "SELECT 2 AS PRIORIDADE, AGENDAMENTOS.* FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 1\n"
               "AND AGENDAMENTOS.DIA = COALESCE((SELECT MIN(OUTRO.DIA) FROM AGENDAMENTOS OUTRO\n"
               "WHERE OUTRO.ID_BACKUP = :ID_BACKUP AND OUTRO.TIPO = 1 AND OUTRO.DIA <> :DIA), :DIA)\n"
               "AND AGENDAMENTOS.MES = COALESCE((SELECT MIN(OUTRO.MES) FROM AGENDAMENTOS OUTRO\n"
               "WHERE OUTRO.ID_BACKUP = :ID_BACKUP AND OUTRO.TIPO = 1 AND OUTRO.MES <> :MES), :MES))\n"
               "ORDER BY PRIORIDADE, MES, DIA, HORARIO");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.ParamByName("MES").AsInteger(pMes);
    qry.ParamByName("DIA").AsInteger(pDia);
    return PrimeiroDe(qry);
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamento(int32_t pIDBackup, TDateTime pData) {
    const TPartesDataHora data = DecodeDateTime(pData);
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT FIRST 1 AGENDAMENTOS.*\n"
               "FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 1\n"
               "AND (AGENDAMENTOS.MES > :MES OR (AGENDAMENTOS.MES = :MES AND AGENDAMENTOS.DIA > :DIA))\n"
               "ORDER BY AGENDAMENTOS.MES, AGENDAMENTOS.DIA, AGENDAMENTOS.HORARIO");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.ParamByName("MES").AsInteger(data.Mes - 1);
    qry.ParamByName("DIA").AsInteger(data.Dia - 1);
    return PrimeiroDe(qry);
}

int32_t TAgendamentoDAO::VerificaTipoAgendamento(int32_t pIDBackup) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT AGENDAMENTOS.TIPO FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "ORDER BY AGENDAMENTOS.ID");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.Open();
    return qry.IsEmpty() ? -1 : qry.FieldByName("TIPO").AsInteger();
}

bool TAgendamentoDAO::ExisteAgendados(const std::string& pCondicao, TDateTime pHora, int pMinutos, int32_t pDia,
                                      int32_t pMes, const std::vector<int32_t>& pListaExclusao) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT COUNT(*) AS AGENDADOS FROM AGENDAMENTOS\n"
               "WHERE ABS(DATEDIFF(MINUTE FROM CAST(:PHORA AS TIME) TO " +
               std::string(HorarioComoHora) + ")) <= " + std::to_string(pMinutos) + pCondicao +
               ListaExclusao(pListaExclusao));
    qry.ParamByName("PHORA").AsTime(pHora);
    if (qry.FindParam("PDIA")) qry.ParamByName("PDIA").AsInteger(pDia);
    if (qry.FindParam("PMES")) qry.ParamByName("PMES").AsInteger(pMes);
    qry.Open();
    return !qry.IsEmpty() && qry.FieldByName("AGENDADOS").AsInteger() > 0;
}

bool TAgendamentoDAO::ExisteBackupsAgendadosDia(int32_t pDia, TDateTime pHora,
                                                const std::vector<int32_t>& pListaExclusao) {
    return ExisteAgendados("\nAND TIPO = 0 AND DIA = :PDIA", pHora, 60, pDia, 0, pListaExclusao);
}

bool TAgendamentoDAO::ExisteBackupsAgendadosMes(int32_t pDia, int32_t pMes, TDateTime pHora,
                                                const std::vector<int32_t>& pListaExclusao) {
    return ExisteAgendados("\nAND TIPO = 1 AND DIA = :PDIA AND MES = :PMES", pHora, 60, pDia, pMes, pListaExclusao);
}

bool TAgendamentoDAO::ExisteBackupsAgendadosHora(TDateTime pHora, const std::vector<int32_t>& pListaExclusao) {
    return ExisteAgendados("", pHora, 600, 0, 0, pListaExclusao);
}

}  // namespace tv
