/*
 * Maps plans and destinations to their tables through the column lists given to TDAOEntidade, and
 * adds hand-written SQL for what those lists do not cover. The link between the two lives in
 * BACKUPS_DESTINOS: BuscaDestinos walks its rows and loads each destination through TDestinoDAO,
 * and GravaRelacaoDestinos writes them back from the ID and Posicao of the objects. Destinations
 * therefore need their stored ID before the links are written.
 */
#include "data/dao/PlanoBackupDAO.h"

#include "platform/SqlConsulta.h"

namespace tv {

// A second name appears where the entity's name differs from the column's, as PORTA against
// PortaFTP. Posicao is not listed because it belongs to the link row, not to DESTINOS.
TDestinoDAO::TDestinoDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "DESTINOS",
                   {{"ID"},
                    {"DESCRICAO"},
                    {"TIPO"},
                    {"CAMINHO"},
                    {"USUARIO"},
                    {"SENHA"},
                    {"PORTA", "PortaFTP"},
                    {"DIRETORIOFTP"}},
                   true) {}

TPlanoBackupDAO::TPlanoBackupDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "BACKUPS",
                   {{"ID"},
                    {"UNIQUEID"},
                    {"EMPRESAID"},
                    {"DESCRICAO"},
                    {"ORIGEM"},
                    {"USUARIO_BD", "UsuarioBD"},
                    {"SENHA_BD", "SenhaBD"},
                    {"ATIVO"},
                    {"BACKUPSANTIGOS", "QtdBackupsAntigos"},
                    {"VERIFICADADOS"},
                    {"IGNORAFALHASSEC", "IgnoraFalhasSecundario"},
                    {"REALIZARESTORE"},
                    {"CRIPTOGRAFIA", "Criptografar"},
                    {"SENHACRIPTOGRAFIA"},
                    {"ALERTAINICIO"},
                    {"ALERTAEXCLUSAOANTIGOS"},
                    {"NOVATENTATIVA"},
                    {"TENTATIVAS"},
                    {"TEMPOTENTATIVAS"}},
                   true) {}

TListaDestinos TPlanoBackupDAO::BuscaDestinos(int32_t pID) {
    TListaDestinos destinos;
    TSQLQuery qry(vConexao);
    qry.SetSQL(" SELECT * FROM BACKUPS_DESTINOS    WHERE ID_BACKUP = " + std::to_string(pID));
    qry.Open();
    // One DAO serves every link row. Its Retorna opens a query object of its own, so the cursor of
    // qry keeps its place.
    TDestinoDAO destinoDAO(vConexao);
    for (; !qry.Eof(); qry.Next()) {
        const int32_t idDestino = qry.FieldByName("ID_DESTINO").AsInteger();
        // A failure here arrives already logged and reworded by Retorna, unlike one raised by qry
        // itself.
        std::unique_ptr<TDestino> destino = destinoDAO.Retorna(" ID = " + std::to_string(idDestino));
        if (!destino) continue;
        destino->Posicao = qry.FieldByName("POSICAO").AsInteger();
        destinos.push_back(std::move(destino));
    }
    return destinos;
}

// The old links go first, so saving the same plan twice does not double them. If an insert fails,
// the earlier links are already gone unless the caller holds an explicit transaction.
bool TPlanoBackupDAO::GravaRelacaoDestinos(const TPlanoBackup& pObjeto) {
    TSQLQuery qry(vConexao);
    qry.SetSQL(" DELETE FROM BACKUPS_DESTINOS    WHERE ID_BACKUP = " + std::to_string(pObjeto.ID));
    qry.ExecSQL();
    for (const auto& destino : pObjeto.Destinos) {
        if (!destino) continue;
        qry.SetSQL("INSERT INTO BACKUPS_DESTINOS (ID_BACKUP, ID_DESTINO, POSICAO) VALUES (:ID_BACKUP, :ID_DESTINO, "
                   ":POSICAO)");
        qry.ParamByName("ID_BACKUP").AsInteger(pObjeto.ID);
        qry.ParamByName("ID_DESTINO").AsInteger(destino->ID);
        qry.ParamByName("POSICAO").AsInteger(destino->Posicao);
        qry.ExecSQL();
    }
    return true;
}

std::string TPlanoBackupDAO::RetornaDescricao(int32_t pID) {
    TSQLQuery qry(vConexao);
    qry.SetSQL(" SELECT DESCRICAO FROM BACKUPS    WHERE ID = " + std::to_string(pID));
    qry.Open();
    return qry.IsEmpty() ? std::string() : qry.FieldByName("DESCRICAO").AsString();
}

// Only the column is trimmed; pArquivoBanco is bound as given. With pIdBackup 5 the plan with ID 5
// is left out of the count, so editing a plan does not collide with itself; with 0 every active
// plan counts.
bool TPlanoBackupDAO::OrigemJaCadastrada(const std::string& pArquivoBanco, int32_t pIdBackup) {
    TCondicao condicao(std::string("TRIM(ORIGEM) = :PORIGEM AND ATIVO = 1") + (pIdBackup > 0 ? " AND ID <> :PID" : ""));
    condicao.Parametro("PORIGEM", pArquivoBanco);
    // This test must match the one that adds :PID to the text, or a parameter would lack its value
    // or its place.
    if (pIdBackup > 0) condicao.Parametro("PID", static_cast<int64_t>(pIdBackup));
    TSQLQuery qry(vConexao);
    qry.SetSQL(" SELECT COUNT(*) EXISTE FROM BACKUPS");
    condicao.Aplica(qry);
    qry.Open();
    return !qry.IsEmpty() && qry.FieldByName("EXISTE").AsInteger() > 0;
}

}  // namespace tv
