/*
 * Looks up a holiday by day and brings the table into line with a list of national holidays. The
 * lookup rewords a database error and raises it, whereas the bulk update reports failure by its
 * result. That update joins a transaction already open on the connection, or else starts and
 * finishes its own.
 */
#include "data/dao/FeriadoDAO.h"

#include <string>

#include "foundation/FeriadoNacional.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/SqlCampo.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"

namespace tv {

namespace {

// A holiday date of the national list ("2025-01-01", or with a time after a
// blank or "T"), to the minute. EConvertError when it is none.
TDateTime DataISO(std::string pTexto) {
    // The parser is given a blank between date and time, so the "T" form is rewritten first.
    if (const auto t = pTexto.find('T'); t != std::string::npos) pTexto[t] = ' ';
    TDateTime valor = 0;
    if (!TextoParaDataHora(pTexto, valor)) throw EConvertError("Data de feriado inválida: " + pTexto);
    const int64_t ms = DateTimeToMilliseconds(valor);
    // Drops seconds and milliseconds: 08:30:45 leaves a remainder of 45000 ms, which is taken off
    // to give 08:30.
    return MillisecondsToDateTime(ms - ms % 60000);
}

}  // namespace

TFeriadoDAO::TFeriadoDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "FERIADOS", {{"ID"}, {"NOME"}, {"DATA", "", TFormaColuna::Data}}, false) {}

std::unique_ptr<TFeriado> TFeriadoDAO::retornaFeriado(TDateTime pData) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT * FROM FERIADOS WHERE DATA = :DATA");
    qry.ParamByName("DATA").AsDate(pData);
    try {
        qry.Open();
    } catch (const std::exception& E) {
        // Only errors from opening the query get this wording; those raised while filling the
        // object pass unchanged.
        throw Exception(std::string("Não foi possível retornar o Feriado.\rMotivo: ") + E.what());
    }
    return qry.IsEmpty() ? nullptr : PreencheObjeto(qry);
}

bool TFeriadoDAO::AtualizaFeriadosNacionais(const TFeriadoNacionalList& pFeriados) {
    // Remembers who owns the transaction. When it is the caller's, a failure midway leaves the
    // rows already written pending there, and the caller must decide whether to roll back.
    bool iniciouTransacao = false;
    try {
        if (!vConexao) throw EDatabaseError("Nenhuma conexão com o banco de dados");
        if (!vConexao->InTransaction()) {
            vConexao->StartTransaction();
            iniciouTransacao = true;
        }
        TSQLQuery qry(vConexao);
        for (int32_t i = 0; i < pFeriados.Count(); ++i) {
            const TFeriadoNacional& feriado = pFeriados.GetFeriado(i);
            // DATA is the key, so a second holiday on the same date replaces the name of the
            // first.
            qry.SetSQL("UPDATE OR INSERT\nINTO FERIADOS (NOME, DATA)\nVALUES (:PNOME, :PDATA)\nMATCHING (DATA)");
            qry.ParamByName("PNOME").AsString(feriado.Name());
            qry.ParamByName("PDATA").AsDateTime(DataISO(feriado.Date()));
            qry.ExecSQL();
        }
        if (iniciouTransacao) vConexao->Commit();
        return true;
    } catch (const std::exception&) {
        LogArquivo().Debug(this, "Falha ao inserir/atualizar as datas dos feriados nacionais.");
        if (iniciouTransacao && vConexao && vConexao->InTransaction()) vConexao->Rollback();
        return false;
    }
}

}  // namespace tv
