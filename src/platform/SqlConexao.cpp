#include "platform/SqlConexao.h"

#include "platform/FirebirdCliente.h"
#include "platform/SqlCaminho.h"
#include "platform/SqlErro.h"
#include "platform/SqlExecucao.h"

namespace tv {

namespace {

// Ends a transaction that is being abandoned; the interface is gone afterwards.
void DescartaTransacao(Firebird::ITransaction* pTransacao) {
    fb::StatusSilencioso status;
    pTransacao->rollback(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) pTransacao->release();
}

}  // namespace

void InicializaClienteFirebird() { fb::Provedor(); }

TSQLConnection::~TSQLConnection() { Close(); }

void TSQLConnection::Anexa(bool pCriar, int pTamanhoPagina) {
    if (vParametros.Database.empty()) throw EDatabaseError("Caminho do banco de dados não informado");
    const std::string caminho = CaminhoPeloServidor(vParametros.Database);
    fb::Status status;
    Firebird::IXpbBuilder* dpb = fb::Util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    try {
        if (!vParametros.User_Name.empty()) dpb->insertString(&status, isc_dpb_user_name, vParametros.User_Name.c_str());
        if (!vParametros.Password.empty()) dpb->insertString(&status, isc_dpb_password, vParametros.Password.c_str());
        dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
        // Even a path that slipped through without a host must not reach the
        // embedded engine.
        dpb->insertString(&status, isc_dpb_config, "Providers=Remote");
        if (pCriar) {
            dpb->insertInt(&status, isc_dpb_page_size, pTamanhoPagina);
            dpb->insertString(&status, isc_dpb_set_db_charset, "WIN1252");
            dpb->insertInt(&status, isc_dpb_sql_dialect, vParametros.SQLDialect);
        }
        const unsigned tamanho = dpb->getBufferLength(&status);
        const unsigned char* buffer = dpb->getBuffer(&status);
        vAnexo = pCriar ? fb::Provedor()->createDatabase(&status, caminho.c_str(), tamanho, buffer)
                        : fb::Provedor()->attachDatabase(&status, caminho.c_str(), tamanho, buffer);
    } catch (...) {
        dpb->dispose();
        throw;
    }
    dpb->dispose();
    vDialeto = vParametros.SQLDialect;
}

void TSQLConnection::Open() {
    if (!Connected()) Anexa(false, 0);
}

void TSQLConnection::Close() {
    if (!vAnexo) return;
    if (vTransacao) {
        DescartaTransacao(vTransacao);
        vTransacao = nullptr;
    }
    fb::StatusSilencioso status;
    vAnexo->detach(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) vAnexo->release();
    vAnexo = nullptr;
}

std::unique_ptr<TSQLConnection> TSQLConnection::CloneConnection() const {
    auto clone = std::make_unique<TSQLConnection>(vParametros);
    if (Connected()) clone->Open();
    return clone;
}

void TSQLConnection::CreateDatabase(int pTamanhoPagina) {
    if (Connected()) throw EDatabaseError("CreateDatabase numa conexão já aberta");
    Anexa(true, pTamanhoPagina);
}

void TSQLConnection::DropDatabase() {
    ExigeConectada();
    if (vTransacao) {
        DescartaTransacao(vTransacao);
        vTransacao = nullptr;
    }
    fb::Status status;
    vAnexo->dropDatabase(&status);
    vAnexo = nullptr;
}

void TSQLConnection::ExigeConectada() const {
    if (!Connected()) throw EDatabaseError("A conexão com o banco de dados não está aberta");
}

Firebird::ITransaction* TSQLConnection::IniciaTransacao() {
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                 static_cast<unsigned char>(vParametros.WaitOnLocks ? isc_tpb_wait : isc_tpb_nowait)};
    fb::Status status;
    return vAnexo->startTransaction(&status, sizeof tpb, tpb);
}

void TSQLConnection::StartTransaction() {
    ExigeConectada();
    if (vTransacao) throw EDatabaseError("Já existe uma transação ativa nesta conexão");
    vTransacao = IniciaTransacao();
}

void TSQLConnection::Commit() {
    if (!vTransacao) throw EDatabaseError("Nenhuma transação ativa para confirmar");
    fb::Status status;
    vTransacao->commit(&status);
    vTransacao = nullptr;
}

void TSQLConnection::Rollback() {
    if (!vTransacao) throw EDatabaseError("Nenhuma transação ativa para cancelar");
    Firebird::ITransaction* transacao = vTransacao;
    vTransacao = nullptr;
    fb::Status status;
    try {
        transacao->rollback(&status);
    } catch (...) {
        transacao->release();
        throw;
    }
}

void TSQLConnection::ExecutaEmTransacao(
    const std::function<void(Firebird::IAttachment*, Firebird::ITransaction*)>& pAcao) {
    ExigeConectada();
    if (vTransacao) {
        pAcao(vAnexo, vTransacao);
        return;
    }
    Firebird::ITransaction* automatica = IniciaTransacao();
    try {
        pAcao(vAnexo, automatica);
        fb::Status status;
        automatica->commit(&status);
    } catch (...) {
        DescartaTransacao(automatica);
        throw;
    }
}

std::int64_t TSQLConnection::ExecuteDirect(const std::string& pSQL) {
    return ExecutaComando(*this, pSQL, {}, false).LinhasAfetadas;
}

}  // namespace tv
